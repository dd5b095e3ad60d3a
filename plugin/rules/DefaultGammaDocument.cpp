/*
 * Supplies the text that becomes the gamma rule file on disk and so decides which codecs get
 * tagged gamma by default. The root element name and version in it have to agree with kRootElement
 * and kVersion in the class, and the row attributes with what QTGammaRulesParser reads. Its rows
 * only switch rules that AddQuickTimeCodecs has already made, so a row for a codec the machine
 * lacks has no effect. A codec without a matching row keeps the "do not tag" status it was given
 * there. The string is built on the first call and shared by later ones.
 */
#include "plugin/rules/QTGammaRules.h"

namespace reelwick {

// The gamma rule file as it is written when none exists: UTF-8 without a
// byte-order mark, every line ended by a single line feed. Users edit the
// written copy, so this text is their starting point and must not change
// without a new file version.
const std::string& QTGammaRules::DefaultDocument() {
  // Adjacent literals are joined into one string, so each line needs its own \n; dropping one
  // would run two lines together. There are 42 rows: ten codecs with four rows each, for mactel
  // and windows in both directions, then 'apch' and 'apcn' for mactel encoding alone. Each row has
  // vendor '****', which matches any vendor, and gammatag='true', which the parser turns into
  // status 0. No combination of codec, platform and direction occurs twice, so row order does not
  // affect the result. The space in 'dvc ' is the code's fourth character and has to stay.
  static const std::string document =
      "<?xml version='1.0' encoding=\"UTF-8\"?>\n"
      "<!-- Rules to determine if a Stratavue application tags gamma to QT movies or uses tagged gamma from QT movies -->\n"
      "<!-- you can have multiple entries per codec fourcc and vendor to speicify that an older codec was native and now big for example -->\n"
      "<!-- xml entry of QTCodec  has following attributes -->\n"
      "<!-- codec='4cc '  four cc of codec -->\n"
      "<!-- vendor='4cc '  four cc of vendor -->\n"
      "<!-- platform='mactel' or platform='windows' or platform='ppc'-->\n"
      "<!-- direction='encode' or direction='decode' -->\n"
      "<!-- versionlow='0x0' the lowest version of this codec that has this status -->\n"
      "<!-- versionhigh='0x0' or versionhigh='*' the highest version of this codec that has this status, * means all versions above low -->\n"
      "<!-- status='true' means to tag output or read gamma status='false' means don't (default) -->\n"
      "<StratavueQTGammaRules version='7'>\n"
      "\t<QTCodec codec='dvc ' vendor='****' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvc ' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvc ' vendor='****' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvc ' vendor='****' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvcp' vendor='****' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvcp' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvcp' vendor='****' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvcp' vendor='****' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvpp' vendor='****' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvpp' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvpp' vendor='****' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvpp' vendor='****' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvh5' vendor='****' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvh5' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvh5' vendor='****' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvh5' vendor='****' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvh6' vendor='****' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvh6' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvh6' vendor='****' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvh6' vendor='****' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvhp' vendor='****' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvhp' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvhp' vendor='****' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvhp' vendor='****' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvhq' vendor='****' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvhq' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvhq' vendor='****' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='dvhq' vendor='****' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='v210' vendor='****' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='v210' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='v210' vendor='****' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='v210' vendor='****' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='UYVY' vendor='****' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='UYVY' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='UYVY' vendor='****' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='UYVY' vendor='****' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='2vuy' vendor='****' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='2vuy' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='2vuy' vendor='****' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='2vuy' vendor='****' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='apch' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "\t<QTCodec codec='apcn' vendor='****' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' gammatag='true' />\n"
      "</StratavueQTGammaRules>\n";
  // The reference stays valid until static objects are destroyed at program exit, and the language
  // guarantees that the string is initialised once even if several threads make the first call
  // together. A version change has to be made in two places: with version='8' in this text and
  // kVersion still "7", a file freshly written from here would itself count as carrying another
  // version, and LoadFile would answer false. Turning a row's gammatag to 'false' gives status 1,
  // the same result as leaving the row out, because rules start with that status.
  return document;
}

}  // namespace reelwick
