#include "plugin/entry/Reelwick.h"

#include <ios>
#include <sstream>

#include "platform/quillon/DebugDatabase.h"
#include "platform/quillon/Utf.h"
#include "platform/tessel/CriticalSection.h"
#include "platform/vlt/Application.h"
#include "plugin/hostsdk/HostContext.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Handles.h"

namespace reelwick {

QTDepthRules* depthRules = nullptr;
QTGammaRules* gammaRules = nullptr;
bool resolveDataRefs = true;

namespace {

// The host's string type is UTF-16 while this platform's wide streams hold
// code points, so texts cross through a plain decode and encode.
std::wstring ToWide(const std::u16string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

std::u16string FromWide(const std::wstring& text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    auto c = static_cast<char32_t>(w);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace

bool ReadDebugFlag(const char* key, bool defaultValue) {
  std::wostringstream out;
  out.exceptions(std::ios::badbit);
  out << std::boolalpha << defaultValue;
  const std::string defaultText = quillon::utility::UTF16to8(FromWide(out.str()));

  const std::string answer =
      quillon::debug::DebugDatabase::Instance().GetEntry(key ? key : "", defaultText);

  std::wistringstream in(ToWide(quillon::utility::UTF8to16(answer)));
  bool value = false;
  in >> std::boolalpha >> value;
  if (in.fail()) return false;
  return value;
}

Reelwick::Reelwick() {
  if (VLT::GetApplicationType() == VLT::ApplicationType::Editor) {
    legacyCodecsAndGamma = ReadDebugFlag("LegacyQTCodecsAndGamma", legacyCodecsAndGamma);
    resolveDataRefs = ReadDebugFlag("NXResolveQTDataRefs", resolveDataRefs);
  }
}

// The movie and everything made from it are released by the close selector
// before the host disposes of the object. The sound's channel layout is kept
// across closes with the rest of the description, so it goes with the
// object; the owners, the channel map and the path free themselves.
Reelwick::~Reelwick() {
  if (audioChannelLayout != nullptr) qt::DisposePtr(static_cast<qt::Ptr>(audioChannelLayout));
  audioChannelLayout = nullptr;
}

void Reelwick::AcquireSuites() {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  host::SuiteBroker* broker = host::Broker(context);
  if (broker == nullptr || broker->acquireSuite == nullptr) return;
  broker->acquireSuite("Veltrane VPix Creator 2 Suite", 2, &vpixCreator2Suite);
  broker->acquireSuite("Veltrane VPix Suite", 1, &vpixSuite);
  broker->acquireSuite("Veltrane Legacy Suite", 1, &legacySuite);
  broker->acquireSuite("Importer File Manager Suite", 1, &fileManagerSuite);
}

}  // namespace reelwick
