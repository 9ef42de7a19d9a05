#!/usr/bin/env python3
"""The documents, the end-to-end table and the package's types say the
converter's table of assembler syntaxes and its messages exactly as the
built converter has them, the README's test prerequisites name every
package that tests/CMakeLists.txt says a test needs, CONTRIBUTING's Layout
and Build presets name every folder, packaging file and preset fragment, and
the README's picture is there (page_chromium checks what it shows:
page_picture.py).
Each place that lists them is made from the tables: --update rewrites them
all (a reworded message wherever its old words stand), and without it each
is only checked, and a difference fails with the lines that it wants.
--update first builds the printer in its build folder, so that it prints
what the sources say now, and takes the page test's screenshot as the
picture where it differs and was taken of the sources as they stand.

usage: tests/documents/documents_test.py [--update [--screenshot PNG]] FACTS_PRINTER
  FACTS_PRINTER  the build's kelpwyn_facts (tests/documents/print_facts.cpp)
  PNG            the page test's screenshot (build-web/web/screenshots/chromium/page.png)
"""
import difflib
import os
import subprocess
import sys

import page_picture

# KELPWYN_DOCUMENTS_ROOT: another tree to check, for the harnesses'
# self-test, which plants a fault in a copy.
ROOT = os.environ.get("KELPWYN_DOCUMENTS_ROOT") or os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
MADE = "made from the converter's table by tests/documents/documents_test.py --update"


class Syntax:
    def __init__(self, line):
        self.name, self.line_start, self.assembler, self.include = line.split("\t")
        self.directive = self.line_start.strip()


def printed(printer, table):
    return subprocess.run([printer, table], check=True, capture_output=True, text=True).stdout


def read_syntaxes(printer):
    return [Syntax(line) for line in printed(printer, "syntaxes").splitlines()]


class Form:
    def __init__(self, line):
        (self.name, self.option, self.words, self.origin, self.sample, self.extension, kind,
         precedence, per_line, output) = line.split("\t")
        self.text = kind == "text"
        self.precedence, self.per_line = int(precedence), int(per_line)
        self.output = unescape(output) if self.text else int(output)

    def label(self):
        return self.words[0].upper() + self.words[1:]


class Revision:
    def __init__(self, line):
        self.magic, self.layout, longest = line.split("\t")
        self.longest = int(longest)


def read_revisions(printer):
    return [Revision(line) for line in printed(printer, "revisions").splitlines()]


NUMBER_WORDS = "zero one two three four five six seven eight nine ten eleven twelve".split()

# The marks around a part that the update writes, by the document's kind: the
# start "made:NAME" and the end "end:NAME", inline in markdown and on lines of
# their own elsewhere. Between them stands the part's writer's text alone.
MARKS = {
    ".md": ("<!-- made:", " -->", "<!-- end:{} -->"),
    ".1": ('.\\" made:', "\n", '.\\" end:{}'),
    ".ts": ("// made:", "\n", "// end:{}"),
}


def forms_table(forms):
    """The README's table of forms: lead.ins in each, as the converter writes it."""
    def output(form):
        if not form.text:
            return f"the {form.output} bytes themselves"
        # A last line end shows as the end of the cell.
        text = form.output[:-1] if form.output.endswith("\n") else form.output
        return "<br>".join(f"`{line}`" for line in text.split("\n"))
    rows = [f"| {f.words} | {f'`-{f.option}`' if f.option else '(none)'} | {output(f)} |" for f in forms]
    return ["| form | option | output |", "|---|---|---|"] + rows


def syntaxes_table(syntaxes):
    """The README's table of syntaxes."""
    return ["| `--syntax=` | assembler | lines start with | include it with |", "|---|---|---|---|"] + [
        f"| `{s.name}`{' (the default)' if i == 0 else ''} | {s.assembler} | `{s.line_start}` "
        f"| `{include_line(s)}` |"
        for i, s in enumerate(syntaxes)]


def package_syntaxes_table(syntaxes):
    return ["| `options.syntax` | assembler | lines start with |", "|---|---|---|"] + [
        f"| `\"{s.name}\"`{' (the default)' if i == 0 else ''} | {s.assembler} | `{s.line_start}` |"
        for i, s in enumerate(syntaxes)]


def text_forms(forms, roff_kind):
    """How many text forms there are, and how many values each puts on a line."""
    text = [f for f in forms if f.text]
    counted = "Both" if len(text) == 2 else ("The" if len(text) == 1 else f"The {NUMBER_WORDS[len(text)]}")
    noun = "text form puts" if len(text) == 1 else "text forms put"
    if len({f.per_line for f in text}) == 1:
        said = f"{counted} {noun} {text[0].per_line} values"
    else:
        said = f"{counted} {noun} " + words([f"{f.per_line} values ({f.words})" for f in text])
    return said + ("\n" if roff_kind else "")


def precedence(forms, roff_kind):
    """Which option wins over which, highest first."""
    ranked = sorted((f for f in forms if f.option), key=lambda f: -f.precedence)
    if roff_kind:
        lines = []
        for i, f in enumerate(ranked):
            if i > 0:
                lines.append("wins over" if i == 1 else "which wins over")
            last = i == len(ranked) - 1
            lines.append(f".B \\-{f.option}" if last or i == 0 else f".BR \\-{f.option} ,")
        return "\n".join(lines) + "\n"
    said = f"`-{ranked[0].option}`"
    for i, f in enumerate(ranked[1:]):
        said += f" wins over `-{f.option}`" if i == 0 else f", which wins over `-{f.option}`"
    return said


def block(lines):
    """A markdown block between marks of their own: blank lines around it."""
    return "\n\n" + "\n".join(lines) + "\n\n"


def part_writers(revisions, capacity, syntaxes=(), forms=(), message=""):
    """The writer of each part, by its name and the document's kind."""
    quoted = words([f"`{r.magic}`" for r in revisions], "or")
    roff_list = [".RS"]
    for number, r in enumerate(revisions, 1):
        roff_list += [".TP", f".B {roff(r.magic)}", f"revision {number}"]
    roff_list.append(".RE")
    return {
        ("revision-count", ".md"): NUMBER_WORDS[len(revisions)],
        ("magics", ".md"): quoted,
        ("capacity", ".md"): f"{capacity:,}",
        ("capacity", ".1"): f"{capacity}\n",
        ("revisions", ".1"): "\n".join(roff_list) + "\n",
        ("capacity", ".ts"): f"/** The most of a source's first bytes that the reader reads: {capacity}. "
                             "A host that reads files itself need read no more. */\n",
        ("forms-table", ".md"): block(forms_table(forms)),
        ("syntaxes-table", ".md"): block(syntaxes_table(syntaxes)),
        ("package-syntaxes-table", ".md"): block(package_syntaxes_table(syntaxes)),
        ("unknown-syntax", ".md"): f"`{message.rstrip()}`",
        ("unknown-syntax", ".1"): f".B {roff(message.rstrip())}\n",
        ("text-forms", ".md"): text_forms(forms, False),
        ("text-forms", ".1"): text_forms(forms, True),
        ("precedence", ".md"): precedence(forms, False),
        ("precedence", ".1"): precedence(forms, True),
        ("form-names", ".md"): words([f'`"{f.name}"`' for f in forms], "or"),
        ("output-form-type", ".ts"): f"export type OutputForm = {' | '.join(chr(34) + f.name + chr(34) for f in forms)};\n",
        ("syntax-type", ".ts"):
            f"export type AssemblerSyntax = {' | '.join(chr(34) + s.name + chr(34) for s in syntaxes)};\n",
    }


def made_parts(text, relative, writers, path):
    """text with every marked part written afresh by its writer."""
    import re
    kind = os.path.splitext(relative)[1]
    if kind not in MARKS:
        return text
    start, start_end, end = MARKS[kind]
    pattern = re.compile(re.escape(start) + r"([a-z-]+)" + re.escape(start_end) + r"(.*?)" +
                         re.escape(end).replace(r"\{\}", r"\1"), re.S)

    def write(match):
        name = match.group(1)
        if (name, kind) not in writers:
            sys.exit(f"{path}: no writer for the part made:{name}")
        return start + name + start_end + writers[name, kind] + end.format(name)
    return pattern.sub(write, text)


# The documents whose prose may state the revisions and the capacity.
PROSE = ("README.md", "doc/kelpwyn.1", "wasm/package/README.md", "wasm/package/index.d.ts",
         "packaging/debian/control.in", "examples/README.md")


def unmarked_facts(text, relative, revisions, capacity):
    """The revisions' magics, their count and the capacity where the document states them
    outside the parts that the update writes: each such copy would go stale unseen."""
    import re
    kind = os.path.splitext(relative)[1]
    if kind in MARKS:
        start, start_end, end = MARKS[kind]
        text = re.sub(re.escape(start) + r"([a-z-]+)" + re.escape(start_end) + r".*?" +
                      re.escape(end).replace(r"\{\}", r"\1"), "", text, flags=re.S)
    found = [r.magic for r in revisions if r.magic in text]
    found += [figure for figure in (f"{capacity}", f"{capacity:,}") if re.search(rf"\b{figure}\b", text)]
    found += re.findall(rf"\b(?:{'|'.join(NUMBER_WORDS)}) (?:revisions|magics)\b", text, re.I)
    return found


def read_forms(printer):
    """The converter's forms, each with examples/lead.ins converted into it."""
    import tempfile
    with tempfile.TemporaryDirectory() as scratch:
        listing = subprocess.run([printer, "forms", os.path.join(ROOT, "examples", "lead.ins"),
                                  os.path.join(scratch, "out")], check=True, capture_output=True,
                                 text=True).stdout
    return [Form(line) for line in listing.splitlines()]


def unescape(text):
    return text.encode("ascii").decode("unicode_escape")


def parse_messages(listing):
    """{outcome: words} from the printer's listing, as tests/e2e/expected/messages.txt holds it."""
    pairs = (line.split("\t", 1) for line in listing.splitlines() if line and not line.startswith("#"))
    return {name: unescape(words) for name, words in pairs}


REVISIONS_FILE = "tests/revisions.txt"
REVISIONS_HEAD = (f"# The reader's revisions, one a line from revision 1: the magic, the layout and the\n"
                  f"# longest file that it reads, split by tabs; {MADE}.\n")
MESSAGES_FILE = "tests/e2e/expected/messages.txt"
MESSAGES_HEAD = f"# The command's messages by outcome, {MADE}.\n"

# The documents that quote the messages in their prose, and how each writes
# a message's words.
QUOTING = {
    "README.md": lambda words: f"`{words}`",
    "wasm/package/README.md": lambda words: f"`{words}`",
    "examples/README.md": lambda words: f"`{words}`",
    "doc/kelpwyn.1": lambda words: f".B {roff(words)}",
}
QUOTED = {
    "README.md": r"`(ERROR: [^`]*)`",
    "wasm/package/README.md": r"`(ERROR: [^`]*)`",
    "examples/README.md": r"`(ERROR: [^`]*)`",
    "doc/kelpwyn.1": r"^\.B (ERROR: .*)$",
}


def reworded(text, relative, old_messages, messages):
    """text with each message whose words changed since messages.txt was made reworded."""
    quote = QUOTING.get(relative)
    if quote is None:
        return text
    for name, words in messages.items():
        old = old_messages.get(name)
        if old is not None and old != words:
            text = text.replace(quote(old.rstrip("\n")), quote(words.rstrip("\n")))
    return text


def stale_quotes(relative, text, messages):
    """The messages that the document quotes and the converter does not print."""
    import re
    known = {words.rstrip("\n") for words in messages.values()}
    found = re.findall(QUOTED[relative], text, re.MULTILINE)
    if relative == "doc/kelpwyn.1":
        found = [quote.replace("\\-", "-").replace("\\e", "\\") for quote in found]
    return sorted({quote for quote in found if quote not in known})


def words(items, last="and"):
    """a, b and c"""
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + f" {last} " + items[-1]


def groups(syntaxes):
    """Neighbouring syntaxes that write the same directive, in the table's order."""
    runs = []
    for syntax in syntaxes:
        if runs and runs[-1][0].directive == syntax.directive:
            runs[-1].append(syntax)
        else:
            runs.append([syntax])
    return runs


def between(text, start, end, lines, path):
    """text with the lines between the marker lines start and end replaced."""
    all_lines = text.split("\n")
    try:
        first = next(i for i, line in enumerate(all_lines) if line == start)
        last = next(i for i in range(first + 1, len(all_lines)) if all_lines[i] == end)
    except StopIteration:
        sys.exit(f"{path}: no lines {start!r} ... {end!r}")
    return "\n".join(all_lines[: first + 1] + lines + all_lines[last:])


def replace_line(text, starts_with, line, path):
    """text with every line that starts so replaced by line; there must be one."""
    lines = text.split("\n")
    found = [i for i, old in enumerate(lines) if old.startswith(starts_with)]
    if not found:
        sys.exit(f"{path}: no line that starts with {starts_with!r}")
    for i in found:
        lines[i] = line
    return "\n".join(lines)




def include_line(syntax):
    """The line that includes lead.s, indented as the assemblers' test's wrapper for the syntax
    (tests/assemblers/NAME.s) indents it where that wrapper uses the same directive: dasm takes
    an unindented include for a label."""
    line = f'{syntax.include} "lead.s"'
    wrapper = os.path.join(ROOT, "tests", "assemblers", f"{syntax.name}.s")
    if os.path.exists(wrapper):
        with open(wrapper, encoding="utf-8") as file:
            for wrapped in file.read().split("\n"):
                if wrapped.strip() == f'{syntax.include} "effect.s"':
                    return wrapped.expandtabs(8).replace('"effect.s"', '"lead.s"')
    return line






def roff(text):
    return text.replace("\\", "\\e").replace("-", "\\-")


def manual_forms(text, forms, path):
    """The heads of OUTPUT FORMS' entries, one a form in the table's order, and an entry of
    OPTIONS for each form's option. The entries' bodies are prose: a form without its entry
    fails, and its words go in by hand."""
    heads = [f"{f.words} (the default)" if not f.option else f"{f.words} (\\fB\\-{f.option}\\fR)"
             for f in forms]
    lines = text.split("\n")
    start, end = lines.index(".SH OUTPUT FORMS"), next(
        i for i, line in enumerate(lines) if line.startswith(".SH") and i > lines.index(".SH OUTPUT FORMS"))
    entries = [i + 1 for i in range(start, end) if lines[i] == ".TP"]
    missing = []
    if len(entries) != len(heads):
        missing.append(f"OUTPUT FORMS has {len(entries)} entries for {len(heads)} forms: {heads}")
    else:
        for i, head in zip(entries, heads):
            lines[i] = head
    options_start = lines.index(".SH OPTIONS")
    options = lines[options_start:next(i for i, line in enumerate(lines) if line.startswith(".SH") and i > options_start)]
    for f in forms:
        if f.option and not any(options[i] == ".TP" and options[i + 1] == f".B \\-{f.option}"
                                for i in range(len(options) - 1)):
            missing.append(f"OPTIONS has no entry .TP / .B \\-{f.option} for the {f.words}")
    return "\n".join(lines), missing


def manual(text, syntaxes, message, path):
    lines = [".RS"]
    for i, s in enumerate(syntaxes):
        lines += [".TP", f".B {roff(s.name)}", f"{roff(s.assembler)}:", f".B {roff(s.directive)}",
                  "lines (the default)" if i == 0 else "lines"]
    lines.append(".RE")
    return between(text, f'.\\" The names, {MADE}:', '.\\" End of the names.', lines, path)








def page(text, syntaxes, forms, path):
    said = "; ".join(
        f"{words([s.name for s in run])} {'writes' if len(run) == 1 else 'write'} <code>{run[0].directive}</code>"
        for run in groups(syntaxes))
    text = replace_line(text, '<span id="syntax-hint">', f'<span id="syntax-hint">{said}</span></p>', path)
    # One choice a form, the default's first with the assembler's choice
    # after it, and the others after that.
    def choice(i, f):
        shown = ", ".join(part for part in (f"<code>{f.sample}</code>" if f.sample else "",
                                            f"<code>.{f.extension}</code>") if part)
        return (f'<label><input type="radio" name="form" value="{f.name}"{" checked" if i == 0 else ""}>'
                f'{f.label()}{f", {f.origin}" if f.origin else ""} ({shown})</label>')
    radio = '<label><input type="radio" name="form" '
    lines = text.split("\n")
    at = [i for i, line in enumerate(lines) if line.startswith(radio)]
    hint = next((i for i, line in enumerate(lines) if line.startswith('<span id="syntax-hint">')), None)
    if not at or hint is None:
        sys.exit(f"{path}: no form choices and syntax hint")
    kept = [line for i, line in enumerate(lines) if i not in at]
    first, hint = at[0], hint - sum(1 for i in at if i < hint)
    made = [choice(i, f) for i, f in enumerate(forms)]
    kept[hint + 1:hint + 1] = made[1:]
    kept[first:first] = made[:1]
    return "\n".join(kept)


def cases_cover_forms(text, forms):
    """Each form's option has a row of its own in the end-to-end table, and the default one."""
    import re
    missing = []
    for f in forms:
        if f.option and not re.search(rf"^form \S+ -{f.option}(?: #.*)?$", text, re.MULTILINE):
            missing.append(f"no row 'form FORM -{f.option}' for the {f.words}")
    if not re.search(r"^form \S+ # .*default", text, re.MULTILINE):
        missing.append(f"no row 'form FORM # ... default' for the {forms[0].words}")
    return missing


def cases(text, syntaxes, path):
    lead = "$08,$09,$00,$DF,$81,$A0,$41,$A0,$00"
    lines = []
    for directive in dict.fromkeys(s.directive for s in syntaxes[1:]):
        if directive != syntaxes[0].directive:
            start = next(s.line_start for s in syntaxes if s.directive == directive)
            lines.append(f'lead {directive} text "{start}{lead}"')
    for i, s in enumerate(syntaxes):
        lines.append(f"form {s.directive} --syntax={s.name}{' # the default' if i == 0 else ''}")
    return between(text, f"# The rows of every name, {MADE}:", "# End of the rows made from the table.", lines, path)


def outcomes_unlisted(readme_text, manual_text, messages):
    """The messages without their row in the README's table of messages (status 1) or their
    entry in the manual's EXIT STATUS: each outcome must have both, not only be right where it
    stands."""
    import re
    lines = readme_text.split("\n")
    header = lines.index("| condition | message | exit status | the destination afterwards |")
    rows = []
    for line in lines[header + 2:]:
        if not line.startswith("|"):
            break
        rows.append([re.sub(r"<!--.*?-->", "", cell).strip() for cell in line.strip("|").split("|")])
    in_readme = {row[1] for row in rows if len(row) == 4 and row[2] == "1"}
    section = manual_text.split("\n.SH EXIT STATUS\n", 1)[1].split("\n.SH ", 1)[0].split("\n")
    section = [line for line in section if not line.startswith('.\\"')]
    in_manual = {section[i + 1] for i in range(len(section) - 1) if section[i] == ".TP"}
    missing = []
    for name, words in messages.items():
        words = words.rstrip("\n")
        if f"`{words}`" not in in_readme:
            missing.append(f"README.md: no row of the messages' table for {name} (`{words}`, status 1)")
        if f".B {roff(words)}" not in in_manual:
            missing.append(f"doc/kelpwyn.1: no entry of EXIT STATUS for {name} (.TP / .B {roff(words)})")
    return missing


def js_strings(text):
    """The fixed parts of a script's string literals: each quoted string, and each template's
    text between its ${...} (nested templates too). Comments and regular expressions are
    skipped; a slash starts one where an operand cannot end before it."""
    found, i, n = [], 0, len(text)
    last = ""  # the last significant character outside strings

    def template(i):
        part = ""
        while i < n and text[i] != "`":
            if text[i] == "\\":
                part += text[i + 1]
                i += 2
            elif text.startswith("${", i):
                found.append(part)
                part = ""
                i = code(i + 2, "}")
            else:
                part += text[i]
                i += 1
        found.append(part)
        return i + 1

    def code(i, until):
        nonlocal last
        depth = 0
        while i < n:
            c = text[i]
            if c == until and depth == 0:
                return i + 1
            if text.startswith("//", i):
                i = text.find("\n", i)
                i = n if i < 0 else i
                continue
            if text.startswith("/*", i):
                i = text.index("*/", i) + 2
                continue
            if c in "\"'":
                j, part = i + 1, ""
                while text[j] != c:
                    if text[j] == "\\":
                        part += text[j + 1]
                        j += 2
                    else:
                        part += text[j]
                        j += 1
                found.append(part)
                i, last = j + 1, "a"
                continue
            if c == "`":
                i, last = template(i + 1), "a"
                continue
            if c == "/" and (last == "" or last in "(,=:[!&|?{};+-*%<>~^") or (
                    c == "/" and re.search(r"\breturn\s*$", text[max(0, i - 10):i])):
                j, in_class = i + 1, False
                while text[j] != "/" or in_class:
                    if text[j] == "\\":
                        j += 1
                    elif text[j] == "[":
                        in_class = True
                    elif text[j] == "]":
                        in_class = False
                    j += 1
                i, last = j + 1, "a"
                continue
            if c in "{([":
                depth += 1
            elif c in "})]":
                depth -= 1
            if not c.isspace():
                last = c
            i += 1
        return i

    import re
    code(0, None)
    return found


def page_words():
    """Every fixed piece of text that the page can show: the scripts' strings and the text and
    attribute values of page.html."""
    import glob
    import html
    import re
    pieces = set()
    for path in glob.glob(os.path.join(ROOT, "web", "*.js")):
        if os.path.basename(path) == "build_page.mjs":
            continue
        with open(path, encoding="utf-8") as file:
            pieces.update(js_strings(file.read()))
    with open(os.path.join(ROOT, "web", "page.html"), encoding="utf-8") as file:
        page = file.read()
    page = re.sub(r"<(script|style)\b.*?</\1>", "", page, flags=re.S)
    pieces.update(html.unescape(text) for text in re.findall(r">([^<]+)<", page))
    pieces.update(html.unescape(value) for value in re.findall(r'="([^"]*)"', page))
    return {piece for piece in pieces if piece}


def page_quotes_unsaid(readme_text):
    """The README's quotes of the page, in its section "In a browser", that the page's own text
    cannot make: each must be its pieces in a row, numbers and $XX bytes standing for what the
    page fills in (the first piece may start, and the last end, part way)."""
    import re
    section = readme_text.split("\n## In a browser\n", 1)[1].split("\n## ", 1)[0]
    prose = " ".join(section.split())
    quotes = re.findall(r'"([^"]+)"', prose)
    # A quoted name or path is no phrase: a phrase is three words or more.
    quotes += [q for q in re.findall(r"`([^`]+)`", prose)
               if sum(1 for word in q.split() if re.search(r"[A-Za-z]{2}", word)) >= 3]
    pieces = page_words()
    variable = re.compile(r"\$[0-9A-F]{2}|[0-9][0-9,]*")

    def made(quote):
        # can[i]: the quote's first i characters can be made.
        can = [True] + [False] * len(quote)
        for i in range(len(quote)):
            if not can[i]:
                continue
            token = variable.match(quote, i)
            if token:
                can[token.end()] = True
            for piece in pieces:
                if quote.startswith(piece, i):
                    can[i + len(piece)] = True
                elif i == 0:
                    # The quote may start part way into a piece.
                    for k in range(1, len(piece)):
                        if quote.startswith(piece[k:]):
                            can[len(piece) - k] = True
                # ... and end part way into one.
                rest = quote[i:]
                if rest and piece.startswith(rest):
                    can[len(quote)] = True
        return can[len(quote)]

    return [quote for quote in quotes if not made(quote)]


def prerequisites_named():
    """The README's test prerequisites name every Debian package that a test of
    tests/CMakeLists.txt says it needs."""
    import re
    with open(os.path.join(ROOT, "tests", "CMakeLists.txt"), encoding="utf-8") as file:
        needed = sorted(set(re.findall(r"\(Debian: ([a-z0-9.+-]+)\)", file.read())))
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as file:
        readme = file.read()
    start = readme.index("### Build and run the tests")
    end = readme.find("\n## ", start)
    section = readme[start:end if end >= 0 else len(readme)]
    return [package for package in needed if f"`{package}`" not in section]


def section(text, heading):
    start = text.index(f"\n{heading}\n")
    end = text.find("\n## ", start + 1)
    return text[start:end if end >= 0 else len(text)]


def contributing_leaves_out():
    """What CONTRIBUTING's Layout and Build presets leave out of the tree: each folder at the
    top and in tests/, each file of packaging/, and each hidden preset fragment."""
    import json
    import re
    with open(os.path.join(ROOT, "CONTRIBUTING.md"), encoding="utf-8") as file:
        text = file.read()
    layout = section(text, "## Layout")
    presets = section(text, "### Build presets")
    tracked = subprocess.run(["git", "-C", ROOT, "ls-files"], capture_output=True, text=True).stdout.split()
    folders = sorted({path.split("/")[0] for path in tracked if "/" in path and not path.startswith(".")})
    tests = sorted({path.split("/")[1] for path in tracked if path.startswith("tests/") and path.count("/") > 1})
    packaging = sorted({path.split("/")[1] for path in tracked if path.startswith("packaging/")})
    left_out = [f"{folder}/" for folder in folders if f"`{folder}/`" not in layout]
    left_out += [f"tests/{folder}/" for folder in tests
                 if f"`{folder}/`" not in layout and f"`tests/{folder}/`" not in layout]
    left_out += [f"packaging/{name}" for name in packaging if not re.search(rf"`(packaging/)?{re.escape(name)}/?`", layout)]
    with open(os.path.join(ROOT, "CMakePresets.json"), encoding="utf-8") as file:
        hidden = [p["name"] for p in json.load(file)["configurePresets"] if p.get("hidden")]
    left_out += [f"the preset fragment {name}" for name in hidden if f"`{name}`" not in presets]
    return left_out


def paragraphs(text):
    """The prose of a markdown text: its paragraphs and list items, each as one line, leaving
    out headings, tables, pictures and fenced blocks."""
    import re
    found, lines, fenced = [], [], False
    for line in text.split("\n") + [""]:
        if line.startswith("```"):
            fenced = not fenced
        stripped = line.strip()
        ends = fenced or line.startswith("```") or not stripped or stripped[0] in "|#!"
        if lines and (ends or re.match(r"([-*]|\d+\.)\s", stripped)):
            found.append(" ".join(lines))
            lines = []
        if not ends:
            lines.append(stripped)
    return found


def long_prose(relative, most_in_paragraph=150, most_in_sentence=60):
    """The paragraphs and sentences of a document that are too long to read at once."""
    import re
    with open(os.path.join(ROOT, relative), encoding="utf-8") as file:
        text = file.read()
    long = []
    for paragraph in paragraphs(text):
        if len(paragraph.split()) > most_in_paragraph:
            long.append(f"a paragraph of {len(paragraph.split())} words: {paragraph[:60]}...")
        for sentence in re.split(r"(?<=[.!?])\s+(?=[A-Z`(\"])", paragraph):
            if len(sentence.split()) > most_in_sentence:
                long.append(f"a sentence of {len(sentence.split())} words: {sentence[:60]}...")
    return long


def build_printer(printer):
    """Builds the printer in the build folder that holds it, where there is one."""
    folder = os.path.dirname(printer)
    while not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        if os.path.dirname(folder) == folder:
            return
        folder = os.path.dirname(folder)
    print(f"building: {os.path.basename(printer)} in {folder}", flush=True)
    subprocess.run(["cmake", "--build", folder, "--target", "kelpwyn_facts"], check=True,
                   stdout=subprocess.DEVNULL)


def main():
    arguments = sys.argv[1:]
    update = arguments[:1] == ["--update"]
    if update:
        arguments = arguments[1:]
    screenshot = None
    if update and arguments[:1] == ["--screenshot"] and len(arguments) > 1:
        screenshot, arguments = arguments[1], arguments[2:]
    if len(arguments) != 1:
        sys.exit(__doc__.split("\n\n")[1])
    printer = os.path.realpath(arguments[0])
    if update:
        build_printer(printer)
    syntaxes = read_syntaxes(printer)
    forms = read_forms(printer)
    revisions = read_revisions(printer)
    capacity = int(printed(printer, "capacity"))
    listing = printed(printer, "messages")
    messages = parse_messages(listing)
    message = messages["unknown-syntax"]
    writers = part_writers(revisions, capacity, syntaxes, forms, message)
    required = {}

    def manual_made(text, path):
        text, missing = manual_forms(manual(text, syntaxes, message, path), forms, path)
        required[path] = missing
        return text

    def cases_made(text, path):
        text = cases(text, syntaxes, path)
        required[path] = cases_cover_forms(text, forms)
        return text
    with open(os.path.join(ROOT, MESSAGES_FILE), encoding="utf-8") as file:
        old_messages = parse_messages(file.read())
    made = {
        "README.md": lambda text, path: text,
        "doc/kelpwyn.1": manual_made,
        "wasm/package/README.md": lambda text, path: text,
        "wasm/package/index.d.ts": lambda text, path: text,
        "web/page.html": lambda text, path: page(text, syntaxes, forms, path),
        "tests/e2e/cases.txt": cases_made,
        "examples/README.md": lambda text, path: text,
        "packaging/debian/control.in": lambda text, path: text,
        MESSAGES_FILE: lambda text, path: MESSAGES_HEAD + listing,
        REVISIONS_FILE: lambda text, path: REVISIONS_HEAD + printed(printer, "revisions"),
        "tests/e2e/expected/usage.txt": lambda text, path: printed(printer, "usage"),
    }
    passed = failed = 0
    for relative, make in made.items():
        path = os.path.join(ROOT, relative)
        old = ""
        if os.path.exists(path) or not update:
            with open(path, encoding="utf-8", newline="") as file:
                old = file.read()
        new = made_parts(reworded(make(old, relative), relative, old_messages, messages), relative,
                         writers, relative)
        if update and new != old:
            with open(path, "w", encoding="utf-8", newline="") as file:
                file.write(new)
            print(f"updated: {relative}")
            old = new
        if new == old:
            passed += 1
            print(f"ok: {relative} says the converter's syntaxes, forms, revisions and messages")
        else:
            failed += 1
            print(f"FAILED: {relative} does not say the converter's syntaxes, forms, revisions and messages; it should read:")
            diff = difflib.unified_diff(old.split("\n"), new.split("\n"), relative, "wanted", lineterm="", n=1)
            print("\n".join(f"   {line}" for line in diff))
        unmarked = unmarked_facts(new, relative, revisions, capacity) if relative in PROSE else []
        if unmarked:
            failed += 1
            print(f"FAILED: {relative} states {unmarked} outside the parts that the update writes "
                  "(mark them made:NAME ... end:NAME, or say them once)")
        for missing in required.pop(relative, []):
            failed += 1
            print(f"FAILED: {relative}: {missing} (write it by hand)")
        if relative in QUOTED:
            stale = stale_quotes(relative, new, messages)
            if stale:
                failed += 1
                print(f"FAILED: {relative} quotes messages that the converter does not print: {stale}")
    if failed:
        print("(tests/documents/documents_test.py --update FACTS_PRINTER rewrites them)")
    for relative in ("README.md", "CONTRIBUTING.md"):
        long = long_prose(relative)
        if long:
            failed += 1
            print(f"FAILED: {relative} has prose past 150 words a paragraph or 60 a sentence:")
            print("\n".join(f"   {item}" for item in long))
        else:
            passed += 1
            print(f"ok: {relative}'s paragraphs and sentences are short enough to read")
    picture_passed, said = page_picture.update(ROOT, screenshot) if update else (True, [])
    if picture_passed:
        picture_passed, checked = page_picture.check(ROOT)
        said += checked
    print("\n".join(said))
    if picture_passed:
        passed += 1
    else:
        failed += 1
    left_out = contributing_leaves_out()
    if left_out:
        failed += 1
        print(f"FAILED: CONTRIBUTING.md's Layout and Build presets leave out {', '.join(left_out)}")
    else:
        passed += 1
        print("ok: CONTRIBUTING.md's Layout and Build presets name every folder, packaging file and fragment")
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as file:
        readme_text = file.read()
    with open(os.path.join(ROOT, "doc", "kelpwyn.1"), encoding="utf-8") as file:
        manual_text = file.read()
    unlisted = outcomes_unlisted(readme_text, manual_text, messages)
    if unlisted:
        failed += 1
        print("FAILED: an outcome without its row or entry (write it by hand):")
        print("\n".join(f"   {item}" for item in unlisted))
    else:
        passed += 1
        print("ok: every message has its row in the README's table and its entry in the manual's EXIT STATUS")
    sys.path.insert(0, os.path.join(ROOT, "examples"))
    sys.dont_write_bytecode = True  # no __pycache__ in examples/
    import make_examples
    built = [(magic.decode("latin-1"), layout) for magic, layout in make_examples.REVISIONS]
    if built != [(r.magic, r.layout) for r in revisions]:
        failed += 1
        print(f"FAILED: examples/make_examples.py's REVISIONS {built} are not the reader's "
              f"{[(r.magic, r.layout) for r in revisions]} (write them by hand)")
    else:
        passed += 1
        print("ok: the Python builders' revisions are the reader's")
    import glob
    held = set()
    for instrument in glob.glob(os.path.join(ROOT, "examples", "*.ins")) + glob.glob(
            os.path.join(ROOT, "tests", "e2e", "fixtures", "*.ins")):
        with open(instrument, "rb") as file:
            held.add(file.read(4).decode("latin-1"))
    unheld = [r.magic for r in revisions if r.magic not in held]
    if unheld:
        failed += 1
        print(f"FAILED: no file of examples/ or tests/e2e/fixtures/ is of the revisions {unheld}: add one "
              "to examples/make_examples.py or tests/e2e/make_fixtures.py, and its cases")
    else:
        passed += 1
        print("ok: every revision has an instrument file among the examples and fixtures")
    unsaid = page_quotes_unsaid(readme_text)
    if unsaid:
        failed += 1
        print("FAILED: the README quotes words that the page (web/) does not say:")
        print("\n".join(f"   {quote!r}" for quote in unsaid))
    else:
        passed += 1
        print("ok: every phrase of the page that the README quotes is the page's own")
    unnamed = prerequisites_named()
    if unnamed:
        failed += 1
        print(f"FAILED: the README's test prerequisites leave out {', '.join(unnamed)} (tests/CMakeLists.txt)")
    else:
        passed += 1
        print("ok: the README's test prerequisites name every package that a test needs")
    print(f"documents: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
