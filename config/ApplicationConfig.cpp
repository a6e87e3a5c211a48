/*
 * Turns the entries of an XML configuration file into the application-file part of a packed binary
 * record, driven by one table, kConstants, whose rows tie a key to a conversion, a byte offset and
 * a value for an absent key. Construction parses the file through XMLConfig, keeps the accepted
 * entries as text with StoreValue, then tries each number and name once.
 * GetApplicationConstantsFromXML later walks the same table, looks the texts up again and writes
 * the bytes. A new key therefore needs a field in the record and a row here, with no change to
 * either loop.
 */
#include "config/ApplicationConfig.h"

#include <array>
#include <cstring>
#include <string_view>

#include "config/Exception.h"
#include "config/NameField.h"
#include "config/NumericField.h"
#include "foundation/BoundedText.h"

namespace {

// kName: a text that names something (a queue, a service, an application, an id),
// refused when it does not fit; kText: a text shown, cut to its field.
enum class Conversion { kFlag32, kFlag16, kNumber16, kNumber32, kName, kText, kAlwaysZero16 };

// One row of the table. For flags and numbers the conversion decides how many bytes are written
// and width is not consulted, so a 32-bit conversion on a 16-bit field would overwrite the field
// after it.
struct Constant {
  const char* key;
  Conversion conversion;
  std::size_t offset;
  std::size_t width;      // bytes of a text field
  std::int32_t absent;    // value of a number or flag whose key is absent
};

#define TARVEN_FIELD(field) offsetof(ApplicationConstants, field)
// The key is the field's own name turned into text, so the file must spell it exactly like the
// field. Keys that are no C++ identifier, or that differ from their field, are written out as full
// rows.
#define FLAG(key) {#key, Conversion::kFlag32, TARVEN_FIELD(key), 4, 0}
#define NUMBER16(key, absent) {#key, Conversion::kNumber16, TARVEN_FIELD(key), 2, absent}
#define NUMBER32(key, absent) {#key, Conversion::kNumber32, TARVEN_FIELD(key), 4, absent}
// The width comes from the array itself, so resizing a field in the record moves its limit here
// too: OrderQPath gives 257.
#define NAME(key) {#key, Conversion::kName, TARVEN_FIELD(key), sizeof(ApplicationConstants::key), 0}
#define TEXT(key) {#key, Conversion::kText, TARVEN_FIELD(key), sizeof(ApplicationConstants::key), 0}

// Every accepted key in record order; ReConnectionAttempt fills two fields.
const Constant kConstants[] = {
    FLAG(ReConnectionAttempt),
    NUMBER32(ReConnectionAttemptTimerInterval, 0),
    NUMBER16(SendToDeviceTimerInterval, 0),
    NUMBER16(MaxInteractiveMsgToSendAtATime, 0),
    NUMBER16(MaxBroadcastMsgToSendAtATime, 0),
    NUMBER32(SinglePacketSizeInteractive, 0),
    NUMBER32(SinglePacketSizeBroadcast, 0),
    NUMBER32(IndexOnSubscription, 0),
    {"ReConnectionAttempt", Conversion::kFlag32, TARVEN_FIELD(ReConnectionAttemptCopy), 4, 0},
    FLAG(BCastDataOnUDP),
    NUMBER16(OMSOrdRequestAfterHBCnt, 0),
    FLAG(LogRetailClientsAllRequests),
    FLAG(LogRetailClientsAllResponses),
    FLAG(LogRetailClientsInteractiveResponses),
    FLAG(ViewRetailClientsAllRequests),
    FLAG(LogAllOMSBroadcastResponses),
    FLAG(ViewRetailClientsInteractiveResponses),
    FLAG(LogAllOMSInteractiveRequests),
    FLAG(LogAllOMSInteractiveResponses),
    NUMBER32(OMSBSEBestFiveReqThreadDuration, 0),
    FLAG(BCastPortRequired),
    NAME(RecoveryAppName),
    TEXT(XmlModifiedDate),
    NAME(TradeMessageQRegulatory),
    FLAG(TradeMessageQRegulatoryRequired),
    NAME(OrderQPath),
    NAME(TradeQPath),
    NAME(OrderRequestQPath),
    NAME(EXPLQPath),
    NAME(EXPLRequestQPath),
    NAME(RetailLoginQPath),
    NAME(BcastExcgMsgQPath),
    NAME(RefreshModeQueuePath),
    FLAG(Inter2PortRequired),
    FLAG(EnableRefreshMode),
    NUMBER16(OMSSysInformationLength, 0),
    FLAG(EnableMCXMidNightChanges),
    NUMBER16(OMSLogonResponseLength, 0),
    FLAG(IsQZAPI),
    FLAG(UploadRetailClientInfo),
    FLAG(SendLogoffMessageOnOMSReject),
    FLAG(BcastFromValmoris),
    FLAG(NSEBcastFromValmoris),
    FLAG(BSEBcastFromValmoris),
    FLAG(NSEFAOBcastFromValmoris),
    FLAG(RMSPortRequired),
    FLAG(ClientRetainLogin),
    FLAG(DisplayLog),
    NUMBER16(MSMQCompressionTechnique, 0),
    NUMBER16(QueryTimeOutSec, 0),
    NUMBER16(ReferTypeOfMode, 0),
    NUMBER16(TypeOfPacking, 0),
    NUMBER16(TypeOfMode, 0),
    {"IsProcessDietMessages", Conversion::kFlag32, TARVEN_FIELD(IsProcessDietMessages), 4, 1},
    NUMBER16(IndicesSubscription, 0),
    {"VX-OMSLog", Conversion::kNumber16, TARVEN_FIELD(VX_OMSLog), 2, 0},
    {"VX-TARVENLog", Conversion::kNumber16, TARVEN_FIELD(VX_TARVENLog), 2, 0},
    {"VX-LOGINLOGOFFLog", Conversion::kNumber16, TARVEN_FIELD(VX_LOGINLOGOFFLog), 2, 0},
    // Accepted, but the engine's broadcast switch always starts off.
    {"BCastEnable", Conversion::kAlwaysZero16, TARVEN_FIELD(BCastEnable), 2, 0},
    NUMBER16(IsNewPassEncryptKey, 0),
    NUMBER16(IsPrimary, 1),
    NUMBER16(HAKeepAliveIntervalinSec, 30),
    NUMBER16(IsInterNationalExchSupport, 0),
    NUMBER16(NewsTypeOfMode, 0),
    NUMBER16(ENKEY, 24681),
    NAME(NewsQueuePath),
    NUMBER16(UpdateLTTKey, 0),
    NAME(IndexSegmentId),
    NUMBER16(ErrorLogDrainer, 1),
    NUMBER16(ErrorLogDrainerFileSize, 100),  // narrowed after its own range rule
    NUMBER16(ForceSockDisconnect, 1),
    FLAG(EnableRESTServer),
    NAME(RESTServerURL),
    NUMBER32(RESTTimeOut, 60000),
    FLAG(EnableIBTService),
    NAME(IBTServiceURL),
    FLAG(LoginByTokenSSOEchoBackONOFF),
    {"EnableEncryptionForTokenSSO", Conversion::kFlag16, TARVEN_FIELD(EnableEncryptionForTokenSSO), 2, 0},
    NAME(TenentId),
    NAME(ManagerInstanceID),
    FLAG(MaxOrderNoByPassKey),
};

#undef TEXT
#undef NAME
#undef NUMBER32
#undef NUMBER16
#undef FLAG
#undef TARVEN_FIELD

constexpr std::string_view kDrainerFileSizeKey = "ErrorLogDrainerFileSize";

// Compares exactly, case included, and returns the first match. ReConnectionAttempt has two rows,
// but the caller only asks whether a key is known, so the first is enough.
const Constant* FindConstant(const std::string& key) {
  for (const Constant& constant : kConstants) {
    if (key == constant.key) return &constant;
  }
  return nullptr;
}

// The 32-bit number a numeric entry stores, with its field's range checked.
std::int32_t NumberOf(const Constant& constant, const std::string& text) {
  if (constant.conversion == Conversion::kNumber32) return ParseInt32Field(constant.key, text);
  // The comparison is by content, because the string_view operand converts the row's pointer to a
  // view.
  if (constant.key == kDrainerFileSizeKey) {
    // Any size outside 1..100 megabytes falls back to 100, however far outside.
    const std::int64_t size = ReadNumber(text);
    // The range is tested on 64 bits before narrowing. An entry of 65586 gives 100 here, whereas
    // cut to 16 bits first it would turn into 50 and pass.
    return size < 1 || size > 100 ? 100 : static_cast<std::int32_t>(size);
  }
  return ParseInt16Field(constant.key, text);
}

// Copies bytes because packed offsets such as 265 are not aligned for a plain integer store.
// Callers spell out T, since it sets how many bytes are written.
template <typename T>
void Put(unsigned char* record, std::size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

// Reads Name and, when value is not null, DefaultValue as well. Messages pass null because they
// need a name alone; entries must have both.
bool HasAttributes(DOMNode& node, std::string& name, std::string* value) {
  auto attributes = node.Attributes();
  if (!attributes->GetAttribute("Name", name)) return false;
  return value == nullptr || attributes->GetAttribute("DefaultValue", *value);
}

}  // namespace

int CopyConfigValue(char (&destination)[257], const std::string& source) {
  CopyBoundedText(destination, source);
  return 0;
}

// The base has parsed the file by the time this body runs. ReadDocument is called here and not
// left to the base constructor, where a virtual call would not reach this class's override.
ApplicationConfig::ApplicationConfig(const std::string& path) : XMLConfig(path) {
  ReadDocument(TakeDocument());
}

ApplicationConfig::ApplicationConfig(std::istream& stream) : XMLConfig(stream) {
  ReadDocument(TakeDocument());
}

ApplicationConfig::~ApplicationConfig() = default;

// Keeps the accepted entries, then checks them; any ConfigError leaves the constructor, so no
// half-read object exists.
void ApplicationConfig::ReadDocument(std::unique_ptr<DOMDocument> document) {
  if (!document) throw ConfigError("<fields> section not found in data dictionary");
  std::unique_ptr<DOMNode> message = document->SelectNode("/Hovanta/OMS/ClientMessages/Message");
  if (!message) throw ConfigError("<fields> section not found in data dictionary");
  for (; message; message = message->NextSibling()) {
    std::string messageName;
    // The name is required before the message is compared, so a nameless message is refused even
    // if its entries would have been skipped.
    if (!HasAttributes(*message, messageName, nullptr)) {
      throw ConfigError("<field> does not have a name attribute");
    }
    // The walk goes on after a match, so several messages of this name all contribute entries.
    if (messageName != "GatewayBasicConfig") continue;
    std::unique_ptr<DOMNode> entry = message->FirstChild();
    if (!entry) throw ConfigError("No fields defined");
    for (; entry; entry = entry->NextSibling()) {
      std::string name;
      std::string value;
      if (!HasAttributes(*entry, name, &value)) {
        throw ConfigError("<field> does not have a name attribute");
      }
      // Unknown keys are dropped without an error. A misspelled key thus counts as absent and its
      // field takes the row's absent value.
      if (FindConstant(name) != nullptr) StoreValue(name, value);
    }
  }
  // A number or a name that cannot fit its field fails here, where the caller
  // expects failures.
  for (const Constant& constant : kConstants) {
    std::string text;
    if (!LookupValue(constant.key, text)) continue;
    if (constant.conversion == Conversion::kNumber16 ||
        constant.conversion == Conversion::kNumber32) {
      // The result is discarded; the call is made for the exception it raises on a number out of
      // range.
      NumberOf(constant, text);
    }
    if (constant.conversion == Conversion::kName) {
      // One byte is kept for the terminating zero: IndexSegmentId is 151 bytes wide, so 150
      // characters pass and 151 are refused.
      CheckNameFits(constant.key, text, constant.width - 1);
    }
  }
}

// Writes just the fields that have a row, so the server logon, the start-up fields, the reserved
// bytes and SessionModeFlag keep what they hold. It changes nothing in this object and can be
// repeated.
StatusWord ApplicationConfig::GetApplicationConstantsFromXML(ApplicationConstants* record) const {
  if (record == nullptr) return STATUS_FAILED;
  auto* bytes = reinterpret_cast<unsigned char*>(record);
  for (const Constant& constant : kConstants) {
    std::string text;
    const bool present = LookupValue(constant.key, text);
    switch (constant.conversion) {
      case Conversion::kFlag32:
        // Exactly "Y" gives 1; "y", "Yes" or an empty text gives 0. The absent value applies only
        // when there is no entry, so IsProcessDietMessages is 1 without one and 0 with "N".
        Put<std::uint32_t>(bytes, constant.offset, present ? text == "Y" : constant.absent);
        break;
      case Conversion::kFlag16:
        Put<std::int16_t>(bytes, constant.offset, present ? text == "Y" : constant.absent);
        break;
      case Conversion::kNumber16:
        // The cast loses nothing for the file's numbers, which NumberOf has checked, and the
        // absent values in the table all fit 16 bits.
        Put<std::int16_t>(bytes, constant.offset,
                          static_cast<std::int16_t>(present ? NumberOf(constant, text) : constant.absent));
        break;
      case Conversion::kNumber32:
        Put<std::int32_t>(bytes, constant.offset, present ? NumberOf(constant, text) : constant.absent);
        break;
      case Conversion::kAlwaysZero16:
        // The text looked up above is ignored.
        Put<std::int16_t>(bytes, constant.offset, 0);
        break;
      case Conversion::kName:
      case Conversion::kText:
        // An absent key still writes the field, as an empty text, so a record filled before does
        // not keep its old one.
        CopyBoundedText(reinterpret_cast<char*>(bytes + constant.offset), constant.width,
                        present ? std::string_view(text) : std::string_view());
        break;
    }
  }
  return STATUS_OK;
}
