#!/usr/bin/env python3
"""Generates the message catalogue's C++ sources from the language files (messages/<locale>.arb).

The English file is the template: it names every key, declares the arguments of the keys that take
any, and gives the English text. Every other file may give any subset of the keys; what it leaves out
falls back to English at run time. See README.md for the file format.

Outputs, written into --out:
  s_members.inc   the members of class S, included inside the class body
  s_members.cpp   their definitions
  message_data.cpp the key list and every language's message templates
"""

import argparse
import json
import pathlib
import re
import sys

FORMS = ("one", "few", "many", "other")
ARG_TYPES = {"int": "integer", "String": "text"}
WHITE_SPACE = " \t\r\n"
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
LOCALE_NAME = re.compile(r"[a-z]{2,3}(_[A-Za-z0-9]+)*")

# Keys are members of S; a key that is a C++ keyword gets a trailing underscore ("delete" -> delete_).
CPP_KEYWORDS = set(
    """alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
    char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
    co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern
    false float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr
    operator or or_eq private protected public register reinterpret_cast requires return short signed
    sizeof static static_assert static_cast struct switch template this thread_local throw true try
    typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq""".split()
)
# Names S has for itself.
RESERVED_MEMBERS = {"load", "current", "isLoaded", "message", "S"}


class DataError(Exception):
    pass


def check_template(text, args):
    """Parses a message template against the key's arguments ({name: kind}); raises DataError."""
    pos = 0

    def fail(what):
        raise DataError(f"{what} at offset {pos} in {text!r}")

    def skip_ws():
        nonlocal pos
        while pos < len(text) and text[pos] in WHITE_SPACE:
            pos += 1

    def expect(char):
        nonlocal pos
        if pos >= len(text) or text[pos] != char:
            fail(f'expected "{char}"')
        pos += 1

    def name():
        nonlocal pos
        m = NAME.match(text, pos)
        if not m:
            fail("expected a name")
        pos = m.end()
        return m.group(0)

    def pieces(nested):
        nonlocal pos
        while pos < len(text):
            c = text[pos]
            if c == "}":
                if nested:
                    return
                fail('unmatched "}"')
            if c == "{":
                placeholder()
            elif c == "#" and nested:
                # ICU's shorthand for the count would come out literally here; ask for the argument.
                fail('"#" inside a plural form: write the count as its argument, e.g. {count}')
            else:
                pos += 1
        if nested:
            fail('unclosed "{"')

    def placeholder():
        nonlocal pos
        expect("{")
        skip_ws()
        arg = name()
        if arg not in args:
            fail(f'unknown argument "{arg}"')
        skip_ws()
        if pos < len(text) and text[pos] == "}":
            pos += 1
            return
        expect(",")
        skip_ws()
        if name() != "plural":
            fail('only "plural" choices are supported')
        if args[arg] != "integer":
            fail(f'plural choice on the text argument "{arg}"')
        skip_ws()
        expect(",")
        seen = set()
        while True:
            skip_ws()
            if pos < len(text) and text[pos] == "}":
                pos += 1
                break
            form = name()
            if form not in FORMS:
                fail(f'unknown plural form "{form}" (use one, few, many, other)')
            if form in seen:
                fail(f'plural form "{form}" given twice')
            seen.add(form)
            skip_ws()
            expect("{")
            pieces(True)
            expect("}")
        if "other" not in seen:
            fail('plural choice without an "other" form')

    pieces(False)


def load_file(path):
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f, object_pairs_hook=reject_duplicates)
    except (OSError, ValueError) as e:
        raise DataError(f"{path}: {e}") from e
    if not isinstance(data, dict):
        raise DataError(f"{path}: the file must hold one JSON object")
    locale = data.get("@@locale")
    if locale != path.stem or not LOCALE_NAME.fullmatch(locale or ""):
        raise DataError(f'{path}: "@@locale" must be the file name without ".arb" ({path.stem})')
    return data


def reject_duplicates(pairs):
    result = {}
    for key, value in pairs:
        if key in result:
            raise ValueError(f'key "{key}" given twice')
        result[key] = value
    return result


def read_template(path, data):
    """The English file: ordered keys with their arguments and texts."""
    keys = []
    for key, value in data.items():
        if key.startswith("@"):
            continue
        if not NAME.fullmatch(key):
            raise DataError(f'{path}: "{key}" is not a valid key')
        if key in RESERVED_MEMBERS:
            raise DataError(f'{path}: "{key}" is reserved')
        if not isinstance(value, str):
            raise DataError(f'{path}: "{key}" must be a text')
        meta = data.get("@" + key, {})
        placeholders = meta.get("placeholders", {}) if isinstance(meta, dict) else None
        if not isinstance(placeholders, dict):
            raise DataError(f'{path}: "@{key}" must be an object with an object "placeholders"')
        args = {}
        for arg, spec in placeholders.items():
            kind = ARG_TYPES.get(spec.get("type") if isinstance(spec, dict) else None)
            if not NAME.fullmatch(arg) or kind is None:
                raise DataError(f'{path}: argument "{arg}" of "{key}" needs a name and "type" int or String')
            args[arg] = kind
        keys.append((key, args, value))
    members = [member_name(key) for key, _, _ in keys]
    if len(set(members)) != len(members):
        raise DataError(f"{path}: two keys give the same member name")
    for key in data:
        if key.startswith("@") and key != "@@locale" and key[1:] not in data:
            raise DataError(f'{path}: "{key}" describes no key')
    return keys


def read_translation(path, data, known):
    messages = {}
    for key, value in data.items():
        if key.startswith("@"):
            continue  # descriptions are for translators; the arguments are the English file's
        if key not in known:
            raise DataError(f'{path}: "{key}" is not a key of the English file')
        if not isinstance(value, str):
            raise DataError(f'{path}: "{key}" must be a text')
        messages[key] = value
    return messages


def cpp_string(text):
    """A char16_t literal; everything outside printable ASCII is escaped so the source stays ASCII."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch in '\\"':
            out.append("\\" + ch)
        elif ch == "?":
            out.append("\\?")  # keeps "??" sequences inert
        elif code < 0x20 or code == 0x7F:
            out.append("\\%03o" % code)
        elif code < 0x7F:
            out.append(ch)
        elif code <= 0xFFFF:
            out.append("\\u%04X" % code)
        else:
            out.append("\\U%08X" % code)
    return 'u"' + "".join(out) + '"'


def comment_text(text):
    # Shown in the header next to each member; a trailing backslash would splice the next line.
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def member_name(key):
    return key + "_" if key in CPP_KEYWORDS else key


def cpp_parameters(args):
    params = []
    for arg, kind in args.items():
        params.append(("qint64 " if kind == "integer" else "const QString &") + arg)
    return ", ".join(params)


def write_if_changed(path, text):
    # Unchanged outputs keep their time, so a change of one translation does not rebuild every user of S.
    if path.exists() and path.read_text(encoding="utf-8") == text:
        return
    path.write_text(text, encoding="utf-8")


HEADER = "// Generated by l10n/generate_messages.py from l10n/messages/*.arb; edit those files instead.\n"


def generate(files, out_dir):
    by_locale = {}
    for path in files:
        data = load_file(path)
        if data["@@locale"] in by_locale:
            raise DataError(f'{path}: a second file for "{data["@@locale"]}"')
        by_locale[data["@@locale"]] = (path, data)
    if "en" not in by_locale:
        raise DataError("the English file messages/en.arb is missing")

    en_path, en_data = by_locale["en"]
    keys = read_template(en_path, en_data)
    if not keys:
        raise DataError(f"{en_path}: no keys")
    arg_of = {key: args for key, args, _ in keys}
    tables = {}
    for locale, (path, data) in sorted(by_locale.items()):
        messages = {k: t for k, _, t in keys} if locale == "en" else read_translation(path, data, arg_of)
        for key, text in messages.items():
            try:
                check_template(text, arg_of[key])
            except DataError as e:
                raise DataError(f'{path}: "{key}": {e}') from e
        tables[locale] = messages

    members = [HEADER, "// Members of S, one for each message key; included inside the class body.\n"]
    definitions = [HEADER, '#include "l10n/s.h"\n\n#include "l10n/message_lookup.h"\n\nnamespace stagora {\n\n']
    for index, (key, args, text) in enumerate(keys):
        members.append(f'    // "{comment_text(text)}"\n')
        members.append(f"    QString {member_name(key)}({cpp_parameters(args)}) const;\n")
        values = ", ".join(f"MessageArg({arg})" for arg in args)
        definitions.append(
            f"QString S::{member_name(key)}({cpp_parameters(args)}) const\n"
            f"{{\n    return lookupMessage({index}, {{{values}}});\n}}\n\n"
        )
    definitions.append("} // namespace stagora\n")

    data = [HEADER, '#include "l10n/message_data.h"\n\nnamespace stagora::message_data {\nnamespace {\n\n']
    data.append("const ArgData kArgs[] = {\n")
    first_arg = []
    count = 0
    for key, args, _ in keys:
        first_arg.append(count)
        for arg, kind in args.items():
            data.append(f"    {{{cpp_string(arg)}, MessageArgKind::{kind}}},\n")
            count += 1
    if count == 0:
        data.append("    {nullptr, MessageArgKind::text},\n")
    data.append("};\n\nconst KeyData kKeys[] = {\n")
    for (key, args, _), first in zip(keys, first_arg):
        data.append(f"    {{{cpp_string(key)}, {first}, {len(args)}}},\n")
    data.append("};\n\n")
    index_of = {key: i for i, (key, _, _) in enumerate(keys)}
    for locale, messages in tables.items():
        if not messages:
            continue
        data.append(f"const TemplateData kTemplates_{locale}[] = {{\n")
        for key in sorted(messages, key=index_of.get):
            data.append(f"    {{{index_of[key]}, {cpp_string(messages[key])}}},\n")
        data.append("};\n\n")
    data.append("const TableData kTables[] = {\n")
    for locale, messages in tables.items():
        span = f"std::span<const TemplateData>(kTemplates_{locale})" if messages else "std::span<const TemplateData>()"
        data.append(f"    {{{cpp_string(locale)}, {span}}},\n")
    data.append("};\n\n} // namespace\n\n")
    data.append(f"std::span<const ArgData> args() {{ return std::span(kArgs, {count}); }}\n")
    data.append("std::span<const KeyData> keys() { return kKeys; }\n")
    data.append("std::span<const TableData> tables() { return kTables; }\n\n")
    data.append("} // namespace stagora::message_data\n")

    out_dir.mkdir(parents=True, exist_ok=True)
    write_if_changed(out_dir / "s_members.inc", "".join(members))
    write_if_changed(out_dir / "s_members.cpp", "".join(definitions))
    write_if_changed(out_dir / "message_data.cpp", "".join(data))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, type=pathlib.Path, help="folder of the generated files")
    parser.add_argument("files", nargs="+", type=pathlib.Path, help="the language files")
    options = parser.parse_args()
    try:
        generate(options.files, options.out)
    except DataError as e:
        print(f"generate_messages: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
