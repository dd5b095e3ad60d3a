// The resources windres compiled into Reelwick.dll, read back by the
// system's own resource calls in the running 32-bit program, against the
// table the module hands the platform: both come from FileTypes.def, and a
// Windows host reads the first.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "plugin/resources/ModuleResources.h"

namespace {

std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

class DllResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExW(Wide(REELWICK_MODULE_PATH).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << "cannot load " << REELWICK_MODULE_PATH << ": " << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

TEST_F(DllResourcesTest, EveryTableEntryIsInTheDllWithTheSameBytesAndLanguage) {
  std::size_t count = 0;
  const Tessel::ResourceEntry* entries = reelwick::ModuleResources(&count);
  ASSERT_GT(count, 5u);
  for (std::size_t i = 0; i < count; ++i) {
    const Tessel::ResourceEntry& entry = entries[i];
    const std::wstring type(entry.type, entry.type + std::char_traits<char16_t>::length(entry.type));
    SCOPED_TRACE(std::string(type.begin(), type.end()) + " " + std::to_string(entry.id));
    HRSRC found = FindResourceExW(module_, type.c_str(), MAKEINTRESOURCEW(entry.id), entry.language);
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(module_, found);
    HGLOBAL loaded = LoadResource(module_, found);
    ASSERT_NE(loaded, nullptr);
    const void* bytes = LockResource(loaded);
    ASSERT_EQ(size, entry.size);
    EXPECT_EQ(std::memcmp(bytes, entry.data, entry.size), 0);
  }
}

// The gap the host skips is a gap in the DLL too, and the DLL has no
// resource of those types that the table lacks.
TEST_F(DllResourcesTest, TheDllHasNoTextResourceTheTableLacks) {
  std::size_t count = 0;
  const Tessel::ResourceEntry* entries = reelwick::ModuleResources(&count);
  for (int id = 9990; id < 10100; ++id) {
    bool inTable = false;
    for (std::size_t i = 0; i < count; ++i) {
      inTable |= entries[i].id == id && std::char_traits<char16_t>::compare(entries[i].type, u"TEXT", 5) == 0;
    }
    const bool inDll = FindResourceW(module_, MAKEINTRESOURCEW(id), L"TEXT") != nullptr;
    EXPECT_EQ(inDll, inTable) << id;
  }
}

TEST_F(DllResourcesTest, CarriesItsVersion) {
  EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16)), nullptr);
}

}  // namespace
