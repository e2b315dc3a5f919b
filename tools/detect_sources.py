"""The texts cpconv-detect's language models are counted from, and those held out of them for the benchmark.

Only these Debian packages are read: the translated manual pages of manpages-uk and of the manpages-*
packages of Latin-script languages (the files each package installs, as dpkg lists them; groff sources,
gzipped, UTF-8), and the translations in iso-codes' catalogues (/usr/share/locale/LANG/LC_MESSAGES/iso_*.mo,
their message strings only). Every fifth manual page of a package in name order is held out, and so are the
catalogues of countries, former countries and scripts: the models never see them, the benchmark reads them.
Of a catalogue only the messages written mostly in the language's own script are taken.
"""

import gettext
import gzip
import os
import re
import subprocess

LOCALE_DIR = "/usr/share/locale"
# The catalogues counted, and those held out (the names with a hyphen; the older names hold the same).
ISO_COUNTED = ["iso_639-2", "iso_639-3", "iso_639-5", "iso_3166-2", "iso_4217"]
ISO_HELD_OUT = ["iso_3166-1", "iso_3166-3", "iso_15924"]
HELD_OUT_EVERY = 5

# language: (manual page packages, iso-codes catalogue languages). The Latin languages are each a model of
# their own, or of a few near ones, as what one language writes often (Italian "è" alone between spaces)
# another never does: Western European ones, written in ISO-8859-1/15 and CP1252, and Central European ones,
# in CP1250 and ISO-8859-2.
LANGUAGES = {
    "uk": (["manpages-uk"], ["uk"]),
    "be": ([], ["be"]),
    "bg": ([], ["bg"]),
    "sr": ([], ["sr"]),
    "mk": ([], ["mk"]),
    "de": (["manpages-de"], ["de"]),
    "fr": (["manpages-fr"], ["fr"]),
    "es": (["manpages-es"], ["es", "pt", "ca"]),
    "it": (["manpages-it"], ["it"]),
    "nl-nordic": (["manpages-nl", "manpages-da", "manpages-sv", "manpages-fi"], ["nl", "da", "sv", "fi"]),
    "pl": (["manpages-pl"], ["pl"]),
    "cs": (["manpages-cs"], ["cs", "sk"]),
    "hu": (["manpages-hu"], ["hu"]),
    "ro-sl-hr": (["manpages-ro"], ["ro", "sl", "hr"]),
    "greek": ([], ["el"]),
}
WESTERN = ["de", "fr", "es", "it", "nl-nordic"]
CENTRAL = ["pl", "cs", "hu", "ro-sl-hr"]

ESCAPES = re.compile(r"\\(\((..)|\[([^\]]*)\]|f(\[[^\]]*\]|\(..|.)|s[+-]?\d+|\*(\(..|\[[^\]]*\]|.)|"
                     r"[-e&|^c%)/,~ 0tnh]|.)")


def _resolve(match):
    token = match.group(1)
    return {"-": "-", "e": "\\", " ": " ", "~": " ", "0": " ", "t": " "}.get(token, "")


def man_text(path):
    """The running text of a groff page: requests and comments dropped, inline escapes resolved."""
    try:
        source = gzip.decompress(open(path, "rb").read()).decode("utf-8")
    except (OSError, UnicodeDecodeError, EOFError):
        return ""
    lines = []
    for line in source.splitlines():
        if line.startswith((".", "'")):
            continue
        lines.append(ESCAPES.sub(_resolve, line))
    return "\n".join(lines) + "\n"


def man_pages(package):
    """The manual pages a package installs, in name order; none when it is not installed."""
    run = subprocess.run(["dpkg", "-L", package], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         universal_newlines=True)
    if run.returncode != 0:
        return []
    return sorted(p for p in run.stdout.splitlines() if p.endswith(".gz") and os.path.isfile(p))


def script_of(language):
    if language == "greek":
        return lambda ch: "\u0370" <= ch <= "\u03ff"
    if language in ("uk", "be", "bg", "sr", "mk"):
        return lambda ch: "\u0400" <= ch <= "\u04ff"
    return lambda ch: ch < "\u0250"


def in_script(text, script):
    """Whether most letters of a message are of the language's script: the catalogues leave many names in
    Latin letters, which would teach a Cyrillic model that Latin and Cyrillic letters meet."""
    letters = [ch for ch in text if ch.isalpha()]
    return bool(letters) and 10 * sum(map(script, letters)) >= 9 * len(letters)


def missing_packages():
    """The packages of LANGUAGES, and iso-codes, that are not installed."""
    wanted = sorted({p for packages, _ in LANGUAGES.values() for p in packages} | {"iso-codes"})
    missing = []
    for package in wanted:
        run = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, universal_newlines=True)
        if run.returncode != 0 or "installed" not in run.stdout.split():
            missing.append(package)
    return missing


def catalogue_text(language, domain, script):
    path = os.path.join(LOCALE_DIR, language, "LC_MESSAGES", domain + ".mo")
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        catalogue = gettext.GNUTranslations(f)._catalog
    return "".join(text + "\n" for key, text in sorted(catalogue.items())
                   if key and isinstance(text, str) and in_script(text, script))


def texts(language, held_out):
    """[(name, text)] of a language: the counted ones, or those held out."""
    packages, catalogues = LANGUAGES[language]
    found = []
    for package in packages:
        for i, path in enumerate(man_pages(package)):
            if ((i + 1) % HELD_OUT_EVERY == 0) == held_out:
                found.append((path, man_text(path)))
    for catalogue_language in catalogues:
        for domain in ISO_HELD_OUT if held_out else ISO_COUNTED:
            text = catalogue_text(catalogue_language, domain, script_of(language))
            if text:
                found.append(("%s/%s" % (catalogue_language, domain), text))
    return found
