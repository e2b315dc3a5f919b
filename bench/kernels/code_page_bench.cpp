// Speed of the code page services on 64 Mi characters of Russian text, as the
// transcoder calls them: a sizing pass and a filling pass per direction and
// page, length -1, MB_ERR_INVALID_CHARS to decode, WC_COMPOSITECHECK to
// encode into the single-byte pages.
//
// Run: build/bench/kernels/code_page_bench
// bytes_per_second counts the input of the call (page bytes to decode, UTF-16
// bytes to encode); chars_per_second counts characters of the text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace {

constexpr std::size_t TEXT_CHARS = std::size_t{64} << 20;

// Words of ordinary Russian prose with its punctuation (« » —) and line ends,
// picked by a fixed linear congruential sequence so every run sees the same text.
const char16_t* const WORDS[] = {
    u"и",       u"в",        u"не",
    u"на",      u"что",      u"он",
    u"с",       u"как",      u"это",
    u"было",    u"сказал",   u"время",
    u"человек", u"жизнь",    u"работы",
    u"Москва",  u"Россия",   u"город",
    u"день",    u"глаза",    u"вопрос",
    u"дорога",  u"ёлка",     u"объём",
    u"щука",    u"Шёпот",    u"подъезд",
    u"читать",  u"2024",     u"«слово»",
    u"—",       u"написано", u"Время",
    u"ещё",     u"большой",  u"хорошо",
    u"всегда",  u"сегодня",  u"электричество",
    u"Цифры:",
};

std::u16string russian_text() {
    std::u16string text;
    text.reserve(TEXT_CHARS + 32);
    std::uint32_t state = 20866;
    std::size_t words_in_line = 0;
    while (text.size() < TEXT_CHARS) {
        state = state * 1664525u + 1013904223u;
        text += WORDS[(state >> 16) % (sizeof WORDS / sizeof WORDS[0])];
        const unsigned punctuation = (state >> 8) % 16;
        text += punctuation == 0 ? u", " : punctuation == 1 ? u". " : u" ";
        if (++words_in_line == 12) {
            text += u"\r\n";
            words_in_line = 0;
        }
    }
    text.resize(TEXT_CHARS);
    text.back() = u'.';
    return text;
}

const std::u16string& wide_text() {
    static const std::u16string text = russian_text();
    return text;
}

DWORD encode_flags(UINT code_page) {
    return code_page == CP_UTF8 ? 0 : WC_COMPOSITECHECK;
}

std::string encoded_text(UINT code_page) {
    const std::u16string& wide = wide_text();
    const int size = WideCharToMultiByte(code_page, encode_flags(code_page), wide.c_str(), -1, nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, encode_flags(code_page), wide.c_str(), -1, bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

void report(benchmark::State& state, std::size_t input_bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input_bytes));
    state.counters["chars_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * TEXT_CHARS), benchmark::Counter::kIsRate);
}

void decode_sizing(benchmark::State& state, UINT code_page) {
    const std::string bytes = encoded_text(code_page);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.c_str(), -1, nullptr, 0));
    }
    report(state, bytes.size());
}

void decode_filling(benchmark::State& state, UINT code_page) {
    const std::string bytes = encoded_text(code_page);
    const int units = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> out(static_cast<std::size_t>(units) + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.c_str(), -1, out.data(), units));
        benchmark::ClobberMemory();
    }
    report(state, bytes.size());
}

void encode_sizing(benchmark::State& state, UINT code_page) {
    const std::u16string& wide = wide_text();
    for (auto _ : state) {
        benchmark::DoNotOptimize(WideCharToMultiByte(code_page, encode_flags(code_page), wide.c_str(), -1,
                                                     nullptr, 0, nullptr, nullptr));
    }
    report(state, 2 * (wide.size() + 1));
}

void encode_filling(benchmark::State& state, UINT code_page) {
    const std::u16string& wide = wide_text();
    const int size = WideCharToMultiByte(code_page, encode_flags(code_page), wide.c_str(), -1, nullptr, 0,
                                         nullptr, nullptr);
    std::vector<char> out(static_cast<std::size_t>(size) + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(WideCharToMultiByte(code_page, encode_flags(code_page), wide.c_str(), -1,
                                                     out.data(), size, nullptr, nullptr));
        benchmark::ClobberMemory();
    }
    report(state, 2 * (wide.size() + 1));
}

void register_all() {
    const struct {
        const char* name;
        UINT code_page;
    } pages[] = {{"cp1251", CP_ACP}, {"cp866", CP_OEMCP}, {"koi8r", 20866}, {"utf8", CP_UTF8}};
    for (const auto& page : pages) {
        const std::string name = page.name;
        const UINT code_page = page.code_page;
        benchmark::RegisterBenchmark(("decode/" + name + "/sizing").c_str(), decode_sizing, code_page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/" + name + "/filling").c_str(), decode_filling, code_page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode/" + name + "/sizing").c_str(), encode_sizing, code_page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode/" + name + "/filling").c_str(), encode_filling, code_page)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
