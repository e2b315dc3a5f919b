// Speed of the code page services as the transcoder calls them: a sizing pass
// and a filling pass per direction and page, length -1, MB_ERR_INVALID_CHARS
// to decode, WC_COMPOSITECHECK to encode into the single-byte pages.
//
// Three texts: Russian prose (with « » and —), ASCII prose, and mixed text
// that needs best fit and composition in the single-byte pages (™ © € ½ → ł ä,
// e + U+0301, е + U+0308, a character outside the BMP). Two sizes: 1 Mi
// characters, which stays in the cache (a pass over hot memory), and 64 Mi,
// which does not (the speed the program sees on large files).
//
// Run: build/bench/kernels/code_page_bench [--cpu-level=NAME] [--benchmark_filter=/1Mi]
// --cpu-level runs every pass at that level of the codec (one of those that
// --list-levels prints; exit status 77 when this machine or build lacks it);
// without it, at the level the program itself uses. The level is in the
// report's context. bench/kernels/run_kernels.py runs every level.
// bytes_per_second counts the text in the page's own bytes: the input of a
// decoding, the output of an encoding, so both directions of a page compare.
// chars_per_second counts UTF-16 units of the text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/levels.h"
#include "codec/testing/cpu_level_flag.h"
#include "platform/win32.h"

namespace {

enum class text_kind { russian, ascii, mixed };

constexpr std::size_t SMALL_CHARS = std::size_t{1} << 20;
constexpr std::size_t LARGE_CHARS = std::size_t{64} << 20;

// Words picked by a fixed linear congruential sequence, so every run sees the
// same text.
const char16_t* const RUSSIAN_WORDS[] = {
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
    u"—",       u"Время",    u"ещё",
    u"большой", u"хорошо",   u"всегда",
    u"сегодня", u"написано", u"электричество",
    u"Цифры:",
};

const char16_t* const ASCII_WORDS[] = {
    u"the",  u"of",      u"and",      u"to",     u"a",       u"in",    u"is",       u"that",
    u"for",  u"it",      u"as",       u"with",   u"program", u"free",  u"software", u"License",
    u"copy", u"modify",  u"terms",    u"under",  u"GNU",     u"2024",  u"(c)",      u"work",
    u"may",  u"without", u"warranty", u"source", u"code",    u"file:", u"\"text\"", u"distribute",
};

// Russian words, and every third word one that a single-byte page can only
// write by best fit, by composition (the marks apart, as decomposed text has
// them) or as "?".
const char16_t* const MIXED_WORDS[] = {
    u"и",          u"слово", u"™",          u"город",   u"©", u"cafe\u0301", u"время",
    u"е\u0308лка", u"€",     u"½",          u"дорога",  u"→", u"łódź",       u"еще\u0308",
    u"Mädchen",    u"щука",  u"\U0001F600", u"подъезд", u"‰", u"•",          u"«слово»",
    u"—",          u"…",     u"naïve",      u"объём",   u"№", u"’",          u"читать",
};

template <std::size_t N>
std::u16string words_text(const char16_t* const (&words)[N], std::size_t chars) {
    std::u16string text;
    text.reserve(chars + 32);
    std::uint32_t state = 20866;
    std::size_t words_in_line = 0;
    while (text.size() < chars) {
        state = state * 1664525u + 1013904223u;
        text += words[(state >> 16) % N];
        const unsigned punctuation = (state >> 8) % 16;
        text += punctuation == 0 ? u", " : punctuation == 1 ? u". " : u" ";
        if (++words_in_line == 12) {
            text += u"\r\n";
            words_in_line = 0;
        }
    }
    text.resize(chars);
    text.back() = u'.';
    return text;
}

std::u16string make_text(text_kind kind, std::size_t chars) {
    switch (kind) {
        case text_kind::russian:
            return words_text(RUSSIAN_WORDS, chars);
        case text_kind::ascii:
            return words_text(ASCII_WORDS, chars);
        case text_kind::mixed:
            break;
    }
    return words_text(MIXED_WORDS, chars);
}

DWORD encode_flags(UINT code_page) {
    return code_page == CP_UTF8 ? 0 : WC_COMPOSITECHECK;
}

struct sample {
    std::u16string wide;
    std::string bytes;  // the text in the page, terminator included
};

sample make_sample(text_kind kind, std::size_t chars, UINT code_page) {
    sample s{make_text(kind, chars), {}};
    const int size = WideCharToMultiByte(code_page, encode_flags(code_page), s.wide.c_str(), -1, nullptr, 0,
                                         nullptr, nullptr);
    s.bytes.assign(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, encode_flags(code_page), s.wide.c_str(), -1, s.bytes.data(), size, nullptr,
                        nullptr);
    // Decoding reads the text up to its first zero: the one that ends it.
    s.bytes.pop_back();
    return s;
}

// The four passes over a page's text run one after another, and the library
// calls each pass several times: the last text is kept so that it is made
// once, not at every call (a full run of every level takes minutes, not tens).
const sample& sample_for(text_kind kind, std::size_t chars, UINT code_page) {
    static struct {
        text_kind kind;
        std::size_t chars = 0;
        UINT code_page;
        sample text;
    } last;
    if (last.chars != chars || last.kind != kind || last.code_page != code_page) {
        last.text = sample{};
        last.text = make_sample(kind, chars, code_page);
        last.kind = kind;
        last.chars = chars;
        last.code_page = code_page;
    }
    return last.text;
}

void report(benchmark::State& state, const sample& s) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
    state.counters["chars_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * s.wide.size()), benchmark::Counter::kIsRate);
}

void decode_sizing(benchmark::State& state, text_kind kind, std::size_t chars, UINT code_page) {
    const sample& s = sample_for(kind, chars, code_page);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, s.bytes.c_str(), -1, nullptr, 0));
    }
    report(state, s);
}

void decode_filling(benchmark::State& state, text_kind kind, std::size_t chars, UINT code_page) {
    const sample& s = sample_for(kind, chars, code_page);
    const int units = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, s.bytes.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> out(static_cast<std::size_t>(units) + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, s.bytes.c_str(), -1, out.data(), units));
        benchmark::ClobberMemory();
    }
    report(state, s);
}

void encode_sizing(benchmark::State& state, text_kind kind, std::size_t chars, UINT code_page) {
    const sample& s = sample_for(kind, chars, code_page);
    for (auto _ : state) {
        benchmark::DoNotOptimize(WideCharToMultiByte(code_page, encode_flags(code_page), s.wide.c_str(), -1,
                                                     nullptr, 0, nullptr, nullptr));
    }
    report(state, s);
}

void encode_filling(benchmark::State& state, text_kind kind, std::size_t chars, UINT code_page) {
    const sample& s = sample_for(kind, chars, code_page);
    const int size = WideCharToMultiByte(code_page, encode_flags(code_page), s.wide.c_str(), -1, nullptr, 0,
                                         nullptr, nullptr);
    std::vector<char> out(static_cast<std::size_t>(size) + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(WideCharToMultiByte(code_page, encode_flags(code_page), s.wide.c_str(), -1,
                                                     out.data(), size, nullptr, nullptr));
        benchmark::ClobberMemory();
    }
    report(state, s);
}

void register_all() {
    const struct {
        const char* name;
        UINT code_page;
    } pages[] = {{"cp1251", CP_ACP}, {"cp866", CP_OEMCP}, {"koi8r", 20866}, {"utf8", CP_UTF8}};
    const struct {
        const char* name;
        text_kind kind;
    } texts[] = {{"russian", text_kind::russian}, {"ascii", text_kind::ascii}, {"mixed", text_kind::mixed}};
    const struct {
        const char* name;
        std::size_t chars;
    } sizes[] = {{"1Mi", SMALL_CHARS}, {"64Mi", LARGE_CHARS}};
    const struct {
        const char* name;
        void (*pass)(benchmark::State&, text_kind, std::size_t, UINT);
    } passes[] = {{"decode_sizing", decode_sizing},
                  {"decode_filling", decode_filling},
                  {"encode_sizing", encode_sizing},
                  {"encode_filling", encode_filling}};
    for (const auto& size : sizes) {
        for (const auto& text : texts) {
            for (const auto& page : pages) {
                for (const auto& pass : passes) {
                    const std::string name =
                        std::string(pass.name) + "/" + page.name + "/" + text.name + "/" + size.name;
                    benchmark::RegisterBenchmark(name.c_str(), pass.pass, text.kind, size.chars,
                                                 page.code_page)
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int flag = take_cpu_level_flag(&argc, argv);
    if (flag != 0) {
        return flag;
    }
    benchmark::AddCustomContext("cpu_level", code_pages::level_name(code_pages::active_level()));
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
