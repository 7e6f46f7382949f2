// The shared library exports exactly what kvrsdk.h declares: no more, no fewer names.
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The interface as the header declares it: C names as they are, the C++-only declarations
// after the extern "C" block as "Name(parameter types)".
std::set<std::string> DeclaredInterface() {
  // A header that cannot be opened gives an empty text and so an empty set. The count checks in
  // the test below are there to notice that.
  std::ifstream in(std::string(KVRSDK_SOURCE_DIR) + "/include/kvrsdk.h");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t cEnd = text.find("} /* extern \"C\" */");
  std::set<std::string> names;
  // Expects a one-word return type and single spaces, and takes the parameters up to the first
  // closing parenthesis. A declaration written differently is not found, and its symbol would then
  // show up as extra.
  const std::regex decl(R"(KVRSDK_API \w+ (\w+)\(([^)]*)\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), decl); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    // The position in the text decides the form: before the end of the extern "C" block the bare
    // name is the symbol, after it the parameter types belong to it.
    if (static_cast<std::size_t>(it->position()) < cEnd) {
      names.insert(name);
      continue;
    }
    // "bool on" -> "bool": the parameter types make the C++ signature.
    const std::string types = std::regex_replace(std::string((*it)[2]), std::regex(R"(\s*\b\w+\s*(,|$))"), "$1");
    // "int a, bool b" becomes "int, bool", spaced as the demangler writes it. Each parameter needs
    // a name in the header, because the last word is removed: a lone "bool" would vanish.
    names.insert(name + "(" + types + ")");
  }
  return names;
}

// C++ symbols by their signature, as the header writes them.
std::string Readable(const std::string& symbol) {
  int status = 0;
  char* plain = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
  // Names that are not mangled C++ make the demangler report an error, so C exports pass through
  // as they are.
  if (status != 0 || plain == nullptr) return symbol;
  std::string out = plain;
  // The demangler allocates its result with malloc, so it is copied first and then released with
  // free.
  std::free(plain);
  return out;
}

// Defined symbols of the library's dynamic symbol table, read from the ELF file itself.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  // Also covers a file that could not be read: the result is an empty set, and the comparison
  // lists the whole interface as missing.
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(file.data());
  // Offsets and sizes come from the file itself, so each table is checked against the file's
  // length before it is read.
  if (eh->e_shoff + static_cast<std::size_t>(eh->e_shnum) * sizeof(Elf64_Shdr) > file.size()) return names;
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(file.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    // Only the dynamic symbol table counts, as that is what the loader uses; the full symbol table
    // would also list internals. sh_link is the index of the section with the symbol names.
    if (sh[i].sh_type != SHT_DYNSYM || sh[i].sh_link >= eh->e_shnum) continue;
    const Elf64_Shdr& strtab = sh[sh[i].sh_link];
    if (sh[i].sh_offset + sh[i].sh_size > file.size() || strtab.sh_offset + strtab.sh_size > file.size()) continue;
    const auto* sym = reinterpret_cast<const Elf64_Sym*>(file.data() + sh[i].sh_offset);
    for (std::size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
      const int bind = ELF64_ST_BIND(sym[k].st_info);
      // Undefined entries are imports from other libraries, and local ones cannot be linked from
      // outside. Weak symbols are kept because they are exported just like global ones.
      if (sym[k].st_shndx == SHN_UNDEF || sym[k].st_name == 0 || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (sym[k].st_name >= strtab.sh_size) continue;
      names.insert(file.data() + strtab.sh_offset + sym[k].st_name);
    }
  }
  return names;
}

TEST(ExportTable, LibraryExportsExactlyTheInterface) {
  const std::set<std::string> kExpected = DeclaredInterface();
  ASSERT_EQ(kExpected.count("ConnectPrinter"), 1u) << "the header was read";
  ASSERT_EQ(kExpected.count("SetRewinder(bool)"), 1u) << "C++ declarations with their signature";
  std::set<std::string> actual;
  for (const std::string& symbol : DefinedDynamicSymbols(KVRSDK_SHARED_LIBRARY)) actual.insert(Readable(symbol));
  std::vector<std::string> missing, extra;
  // set_difference needs both ranges sorted, which std::set provides. Running it in both
  // directions separates names that are absent from names that should be hidden.
  std::set_difference(kExpected.begin(), kExpected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
  std::set_difference(actual.begin(), actual.end(), kExpected.begin(), kExpected.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
  EXPECT_TRUE(extra.empty()) << "not part of the interface: " << ::testing::PrintToString(extra);
}

TEST(ExportTable, EveryNameResolvesThroughDlopen) {
  void* lib = dlopen(KVRSDK_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // The raw symbols are kept here, without Readable, because dlsym looks up the mangled name and
  // not the signature.
  const std::set<std::string> symbols = DefinedDynamicSymbols(KVRSDK_SHARED_LIBRARY);
  // Without this an empty symbol list would let the loop below pass without checking anything.
  EXPECT_EQ(symbols.size(), DeclaredInterface().size());
  for (const std::string& name : symbols) EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
  EXPECT_EQ(dlsym(lib, "DORODEZIVUZ"), nullptr) << "internals stay hidden";
  EXPECT_EQ(dlsym(lib, "cPrints"), nullptr);
  dlclose(lib);
}

}  // namespace
