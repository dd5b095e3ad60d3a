/*
 * Supplies the built-in text of the deep colour rule file, an XML list saying which codec versions
 * deliver native byte order and which are not allowed. The text first explains its own attributes
 * in XML comments, then gives one QTCodec row for each combination of codec, vendor, platform and
 * direction it rules on. Nothing is parsed or saved here; the function only hands out the string.
 * The attributes of a row correspond to the fields of CodecRule, so a new attribute or value in
 * the text means something only if the code that reads the file knows it too.
 */
#include "plugin/rules/QTDepthRules.h"

namespace reelwick {

// The deep colour rule file as it is written when none exists: UTF-8 without a
// byte-order mark, every line ended by a single line feed. Users edit the
// written copy, so this text is their starting point and must not change
// without a new file version.
const std::string& QTDepthRules::DefaultDocument() {
  // A row covers one platform and one direction, so a codec ruled the same everywhere takes four
  // rows, as v210 from BMAG does. 2Vuy and 2vuy are listed separately because codes differing in
  // case are different values. A bounded row with versionhigh='0x20002' takes in 0x20002 but not
  // 0x20003, while '*' reaches up to kAllVersions, 0x00FFFFFF. The rows use only native and
  // notallowed; big appears just in the explanation. The XML comments are part of the text handed
  // out, so even a spelling change there alters the document. Each literal carries its own line
  // feed, since adjacent literals join with nothing between them.
  static const std::string document =
      "<?xml version='1.0' encoding=\"UTF-8\"?>\n"
      "<!-- Rules for allowing deep color codecs in Stratavue applications and to specify byte order -->\n"
      "<!-- every codec with a cpix that specifies k64ARGBCodecType will automatically be supported with a qt specified byte order of big endian -->\n"
      "<!-- if this is not correct you can modify with this file, we are very exact with reading this file, will ignore file if not formated correctly -->\n"
      "<!-- you can have multiple entries per codec fourcc and vendor to speicify that an older codec was native and now big for example -->\n"
      "<!-- xml entry of QTCodec  has following attributes -->\n"
      "<!-- codec='4cc '  four cc of codec -->\n"
      "<!-- vendor='4cc '  four cc of vendor -->\n"
      "<!-- platform='mactel' or platform='windows' ppc is always big endian -->\n"
      "<!-- direction='encode' or direction='decode' -->\n"
      "<!-- versionlow='0x0' the lowest version of this codec that has this status -->\n"
      "<!-- versionhigh='0x0' or versionhigh='*' the highest version of this codec that has this status, * means all versions above low -->\n"
      "<!-- status='native' status='big' or status='notallowed' -->\n"
      "<StratavueQTDepthRules version='8'>\n"
      "\t<QTCodec codec='v210' vendor='BMAG' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='0x20002' status='native' />\n"
      "\t<QTCodec codec='v210' vendor='BMAG' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='0x20002' status='native' />\n"
      "\t<QTCodec codec='v210' vendor='BMAG' platform='windows' direction='decode' versionlow='0x00000' versionhigh='0x20002' status='native' />\n"
      "\t<QTCodec codec='v210' vendor='BMAG' platform='windows' direction='encode' versionlow='0x00000' versionhigh='0x20002' status='native' />\n"
      "\t<QTCodec codec='2Vuy' vendor='BMAG' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='0x20002' status='notallowed' />\n"
      "\t<QTCodec codec='2Vuy' vendor='BMAG' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='0x20002' status='notallowed' />\n"
      "\t<QTCodec codec='2vuy' vendor='BMAG' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='0x20002' status='notallowed' />\n"
      "\t<QTCodec codec='2vuy' vendor='BMAG' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='0x20002' status='notallowed' />\n"
      "\t<QTCodec codec='2Vuy' vendor='BMAG' platform='windows' direction='decode' versionlow='0x00000' versionhigh='0x20002' status='notallowed' />\n"
      "\t<QTCodec codec='2Vuy' vendor='BMAG' platform='windows' direction='encode' versionlow='0x00000' versionhigh='0x20002' status='notallowed' />\n"
      "\t<QTCodec codec='2vuy' vendor='BMAG' platform='windows' direction='decode' versionlow='0x00000' versionhigh='0x20002' status='notallowed' />\n"
      "\t<QTCodec codec='2vuy' vendor='BMAG' platform='windows' direction='encode' versionlow='0x00000' versionhigh='0x20002' status='notallowed' />\n"
      "\t<QTCodec codec='v210' vendor='KeyG' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='0x10107' status='native' />\n"
      "\t<QTCodec codec='v210' vendor='KeyG' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='0x30107' status='native' />\n"
      "\t<QTCodec codec='DV10' vendor='DVOO' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='0x50200' status='notallowed' />\n"
      "\t<QTCodec codec='DV10' vendor='DVOO' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='0x50200' status='notallowed' />\n"
      "\t<QTCodec codec='DV10' vendor='DVOO' platform='windows' direction='decode' versionlow='0x00000' versionhigh='0x50200' status='notallowed' />\n"
      "\t<QTCodec codec='DV10' vendor='DVOO' platform='windows' direction='encode' versionlow='0x00000' versionhigh='0x50200' status='notallowed' />\n"
      "\t<QTCodec codec='Mczm' vendor='Thry' platform='windows' direction='decode' versionlow='0x00000' versionhigh='0x20001' status='native' />\n"
      "\t<QTCodec codec='Mczm' vendor='Thry' platform='windows' direction='encode' versionlow='0x00000' versionhigh='0x20001' status='native' />\n"
      "\t<QTCodec codec='r210' vendor='BMAG' platform='windows' direction='decode' versionlow='0x00000' versionhigh='0x20002' status='native' />\n"
      "\t<QTCodec codec='r210' vendor='BMAG' platform='windows' direction='encode' versionlow='0x00000' versionhigh='0x20002' status='native' />\n"
      "\t<QTCodec codec='NO16' vendor='Thry' platform='windows' direction='decode' versionlow='0x00000' versionhigh='0x20001' status='native' />\n"
      "\t<QTCodec codec='NO16' vendor='Thry' platform='windows' direction='encode' versionlow='0x00000' versionhigh='0x20001' status='native' />\n"
      "\t<QTCodec codec='2Vuy' vendor='Ajav' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' status='notallowed' />\n"
      "\t<QTCodec codec='2vuy' vendor='Ajav' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' status='notallowed' />\n"
      "\t<QTCodec codec='v210' vendor='Ajav' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' status='native' />\n"
      "\t<QTCodec codec='2Vuy' vendor='Ajav' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' status='notallowed' />\n"
      "\t<QTCodec codec='2vuy' vendor='Ajav' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' status='notallowed' />\n"
      "\t<QTCodec codec='v210' vendor='Ajav' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' status='native' />\n"
      "\t<QTCodec codec='R10g' vendor='Ajav' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' status='native' />\n"
      "\t<QTCodec codec='R10k' vendor='Ajav' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' status='native' />\n"
      "\t<QTCodec codec='r10k' vendor='Ajav' platform='windows' direction='encode' versionlow='0x00000' versionhigh='*' status='native' />\n"
      "\t<QTCodec codec='R10g' vendor='Ajav' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' status='native' />\n"
      "\t<QTCodec codec='R10k' vendor='Ajav' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' status='native' />\n"
      "\t<QTCodec codec='r10k' vendor='Ajav' platform='windows' direction='decode' versionlow='0x00000' versionhigh='*' status='native' />\n"
      "\t<QTCodec codec='2Vuy' vendor='Ajav' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' status='notallowed' />\n"
      "\t<QTCodec codec='2vuy' vendor='Ajav' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' status='notallowed' />\n"
      "\t<QTCodec codec='v210' vendor='Ajav' platform='mactel' direction='encode' versionlow='0x00000' versionhigh='*' status='native' />\n"
      "\t<QTCodec codec='2Vuy' vendor='Ajav' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' status='notallowed' />\n"
      "\t<QTCodec codec='2vuy' vendor='Ajav' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' status='notallowed' />\n"
      "\t<QTCodec codec='v210' vendor='Ajav' platform='mactel' direction='decode' versionlow='0x00000' versionhigh='*' status='native' />\n"
      "</StratavueQTDepthRules>\n";
  // Returns a reference to the one string, built on the first call and kept until static objects
  // are destroyed. The language runs that construction once even if several threads arrive
  // together, so no lock is needed here. Callers can hold on to the reference while the module is
  // running, but have to copy the text to alter it.
  return document;
}

}  // namespace reelwick
