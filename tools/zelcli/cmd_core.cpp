// version, settings and options commands.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/shell/programoptions.h"
#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Prints the engine's version, reads and writes single stored settings, and builds a record of
// default options that can be changed, printed and stored. A setting's section name, the --raw
// option and the look of the value decide together whether it travels as an integer, as UTF-16
// text or as plain bytes. Commands that only read call startEngine, while those that store call
// startWriting first and report a failed write through failStore. The Register objects at the end
// tie the command words to the functions.
int cmdVersion(Context&, const Args&) {
  std::printf("%d\n", zelGetDLLVersion());
  return 0;
}

// Takes the text only when it is a whole decimal number that fits 32 bits: "-5" passes, "12x" and
// "2147483648" do not. On failure out stays unset, so callers must look at the result first.
bool isInteger(const std::string& s, int32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  // strtoll clamps a number too long for it to its own limits, which lie outside the 32-bit range,
  // so this test refuses those as well.
  if (*end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Upper and lower case count as the same here, while kQuestions is compared exactly.
bool isIniSection(const std::string& s) { return plat::iequalsAscii(s, std::string_view("Settings")); }
constexpr const char* kQuestions = "Don't Show Again";

// Stored values carry no type here, so the form is judged from the bytes: four bytes print as an
// integer, an even number of bytes holding printable UTF-16 prints as text, and the rest prints as
// hex. The size test comes first, so four bytes are a number whatever they hold.
void printRaw(const std::vector<uint8_t>& b) {
  if (b.size() == 4) {
    int32_t v;
    std::memcpy(&v, b.data(), 4);
    std::printf("%d\n", v);
    return;
  }
  if (b.size() >= 2 && b.size() % 2 == 0) {
    std::u16string t(b.size() / 2, u'\0');
    std::memcpy(t.data(), b.data(), b.size());
    while (!t.empty() && t.back() == 0) t.pop_back();
    // A value of nothing but null units is empty by now and goes to the hex form, as does text
    // with control characters other than newline, tab and return.
    bool text = !t.empty();
    for (char16_t c : t)
      if (c < 0x20 && c != '\n' && c != '\t' && c != '\r') text = false;
    if (text) {
      std::printf("%s\n", plat::utf16ToUtf8(t).c_str());
      return;
    }
  }
  for (uint8_t c : b) std::printf("%02x", c);
  std::printf("\n");
}

int cmdSettings(Context& ctx, const Args& in) {
  Args args = in;
  std::string rawFile;
  // Taken out before the arguments are counted, so that SECTION, KEY and VALUE sit at places 1, 2
  // and 3 wherever --raw stood.
  bool raw = takeOption(args, "--raw", &rawFile);
  if (args.size() < 3 || (args[0] != "get" && args[0] != "set"))
    return fail("usage: settings get SECTION KEY [--raw OUT] | settings set SECTION KEY VALUE | "
                "settings set SECTION KEY --raw FILE");
  if (args[0] == "get" ? !ctx.startEngine() : !ctx.startWriting()) return 1;
  const std::string& section = args[1];
  const std::string& key = args[2];
  std::u16string wsec = plat::utf8ToUtf16(section), wkey = plat::utf8ToUtf16(key);

  if (args[0] == "get") {
    if (section == kQuestions) {
      // INT32_MIN is the fallback handed in, so getting it back means that no answer is stored.
      int32_t v = zelGetRegInt(("noask: " + key).c_str(), INT32_MIN);
      if (v == INT32_MIN) return fail("no value for " + section + "/" + key);
      std::printf("%d\n", v);
      return 0;
    }
    if (isIniSection(section)) {
      // For this section the length is given in UTF-16 units, as in the set branch below; the
      // other sections count bytes.
      std::u16string buf(1024, u'\0');
      if (zelGetReg(wsec.c_str(), wkey.c_str(), buf.data(), 1024) < 0)
        return fail("no value for " + section + "/" + key);
      std::printf("%s\n", plat::utf16ToUtf8(plat::u16view(buf.c_str())).c_str());
      return 0;
    }
    std::vector<uint8_t> buf(1 << 20);
    int32_t n;
    // A result that fills the buffer may have been cut short, so the read is repeated with four
    // times the room: 1, 4, 16, then 64 MiB, where it stops growing and takes what it got.
    for (;;) {
      n = zelGetReg(wsec.c_str(), wkey.c_str(), buf.data(), static_cast<int32_t>(buf.size()));
      if (n < 0) return fail("no value for " + section + "/" + key);
      if (static_cast<size_t>(n) < buf.size() || buf.size() >= (64u << 20)) break;
      buf.resize(buf.size() * 4);
    }
    // Cut to the stored length, because printRaw judges the value by its size and --raw writes the
    // whole vector.
    buf.resize(static_cast<size_t>(n));
    if (raw) {
      std::ofstream out(rawFile, std::ios::binary);
      out.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
      // A file that did not open leaves the stream failed too, so this one test covers both
      // opening and writing.
      if (!out) return fail("cannot write " + rawFile);
      return 0;
    }
    printRaw(buf);
    return 0;
  }

  // set
  if (raw) {
    std::ifstream f(rawFile, std::ios::binary);
    if (!f) return fail("cannot read " + rawFile);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int32_t n = zelSetReg(wsec.c_str(), wkey.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()));
    // Storing counts as done only when the engine reports the full number of bytes.
    if (n != static_cast<int32_t>(bytes.size())) return failStore("could not store " + section + "/" + key);
    return 0;
  }
  // Checked only now because the --raw form is complete with three arguments.
  if (args.size() < 4) return fail("settings set needs a VALUE or --raw FILE");
  const std::string& value = args[3];
  int32_t iv;
  bool isInt = isInteger(value, &iv);
  if (section == kQuestions) {
    if (!isInt) return fail("answers are integers");
    // Success is nonzero here, unlike the byte counts of zelSetReg.
    return zelSetRegInt(("noask: " + key).c_str(), iv) ? 0 : failStore("could not store the answer");
  }
  if (isIniSection(section)) {
    std::u16string w = plat::utf8ToUtf16(value);
    if (zelSetReg(wsec.c_str(), wkey.c_str(), w.c_str(), static_cast<int32_t>(w.size())) < 0)
      return failStore("could not store " + section + "/" + key);
    return 0;
  }
  int32_t n;
  if (isInt) {
    // A value that reads as an integer is stored as its four bytes, not as digits, so get prints
    // it as a number again.
    n = zelSetReg(wsec.c_str(), wkey.c_str(), &iv, 4) == 4 ? 0 : -1;
  } else {
    std::u16string w = plat::utf8ToUtf16(value);
    // The length is in bytes and includes the closing null: "abc" gives (3 + 1) * 2 = 8.
    int32_t len = static_cast<int32_t>((w.size() + 1) * sizeof(char16_t));
    n = zelSetReg(wsec.c_str(), wkey.c_str(), w.c_str(), len) == len ? 0 : -1;
  }
  return n == 0 ? 0 : failStore("could not store " + section + "/" + key);
}

void printOptions(const zel::app::ProgramOptions& o) {
// The option list calls this once for each integer field. optionNamed runs over the same list, so
// the names printed are the ones --set accepts.
#define ZELCLI_PRINT_OPTION(off, name) std::printf("%s: %d\n", #name, o.name);
  ZEL_OPTION_INTS(ZELCLI_PRINT_OPTION)
#undef ZELCLI_PRINT_OPTION
  using zel::app::paddedText;
  std::printf("Text400: %s\n", paddedText(o.Text400, 40).c_str());
  for (int i = 0; i < 4; ++i)
    std::printf("TagDisplayLines[%d]: %s\n", i, paddedText(o.TagDisplayLines[i], 20).c_str());
  for (int i = 0; i < 4; ++i)
    std::printf("NoTagDisplayLines[%d]: %s\n", i, paddedText(o.NoTagDisplayLines[i], 20).c_str());
  std::printf("TagTitleLine: %s\n", paddedText(o.TagTitleLine, 20).c_str());
  std::printf("NoTagTitleLine: %s\n", paddedText(o.NoTagTitleLine, 20).c_str());
}

// The integer option of that name in the record, or null.
int32_t* optionNamed(zel::app::ProgramOptions& o, const std::string& name) {
// Becomes one comparison for each field of the list. The match is exact in case, and the pointer
// leads into the caller's record.
#define ZEL_OPTION_BY_NAME(off, field) \
  if (name == #field) return &o.field;
  ZEL_OPTION_INTS(ZEL_OPTION_BY_NAME)
#undef ZEL_OPTION_BY_NAME
  return nullptr;
}

constexpr const char* kOptionsUsage =
    "usage: options defaults [--save] [--monitor-width PIXELS] [--set NAME=VALUE]...";

// Starts from the defaults, lays the --set values over them and prints the result. A bad --set
// ends the command before anything is printed or stored.
int cmdOptions(Context& ctx, const Args& in) {
  Args args = in;
  bool save = takeFlag(args, "--save");
  std::string width = "1920";
  takeOption(args, "--monitor-width", &width);
  std::vector<std::string> sets;
  for (std::string v; takeOption(args, "--set", &v);) sets.push_back(v);
  if (args.empty() || args[0] != "defaults") return fail(kOptionsUsage);
  zel::app::ProgramOptions o{};
  zel::app::resetToDefaults(o, zel::app::maxVisibleLinesForWidth(std::atoi(width.c_str()), true));
  for (const std::string& s : sets) {
    const size_t eq = s.find('=');
    int32_t value = 0;
    // Without '=' the field is null, and the test below then stops before it uses eq. For "NAME=5"
    // the name is what stands before eq and the value starts at eq + 1.
    int32_t* field = eq == std::string::npos ? nullptr : optionNamed(o, s.substr(0, eq));
    if (!field || !isInteger(s.substr(eq + 1), &value)) return fail("options: not an integer option: " + s);
    *field = value;
  }
  printOptions(o);
  if (save) {
    // The engine is started only for --save; without it the record is just printed.
    if (!ctx.startWriting()) return 1;
    if (zel::app::saveProgramOptions(o) != 0) return failStore("could not store the options");
  }
  return 0;
}

Register r1("version", "version", cmdVersion);
Register r2("settings",
            "settings get SECTION KEY [--raw OUT] | settings set SECTION KEY (VALUE | --raw FILE)",
            cmdSettings);
Register r3("options", "options defaults [--save] [--monitor-width PIXELS] [--set NAME=VALUE]...", cmdOptions);

}  // namespace

}  // namespace zelcli
