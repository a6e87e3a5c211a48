// ApplicationConstants: the gateway's 4000 configuration constants bytes, handed
// whole to the FIX engine library, which reads them by offset; hence packed,
// little-endian and checked field by field below. Bytes 0-75 come from the
// database file, 76-264 from the start-up file, the rest from the application
// file; reserved bytes stay zero. Plain data: filled on the UI thread at start-up,
// then read without a lock (only SessionModeFlag is written later).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Bytes 0 to 75: the server socket's logon.
struct ServerUserInformation {
  // The three texts take 22 + 25 + 25 = 72 bytes, which puts IsBackendDownload at 72 and ends the
  // struct at 76.
  char SERVER_UserId[22];      // at most 15 characters
  char SERVER_UserPwd[25];     // decoded, at most 24 characters
  char SERVER_UserNewPwd[25];  // decoded, at most 24 characters
  std::uint32_t IsBackendDownload;
};

// With packing of 1 each field starts where the one before it ends, so many integers sit at odd
// offsets; read them by value and do not bind pointers or references to them. The record must stay
// free of pointers, virtual functions and owning members, since it is filled with memset and
// written by offset. Inserting or resizing a field shifts everything behind it.
struct ApplicationConstants {
  // Zero-fills the record, then sets the defaults the engine expects.
  ApplicationConstants();

  ServerUserInformation ServerUser;
  std::uint32_t XMLENCRYPTION;
  // Named after its offset, as the other reserved blocks are.
  std::uint8_t Reserved80[4];
  char MESSAGESFILENAMEKRV[26];
  char CONFIGFILENAME[26];
  char ERRORFILENAME[26];
  char VERSION[11];
  char CONFIGADMINFILENAME[26];
  char RECOVERYCONFIGFILENAME[26];
  std::uint32_t CLIENTDATACOMPRESSION;
  char VXVERSION[11];
  std::uint32_t CONFIGLOGINMODE;
  char VXNAME[21];

  // First field written from the application file: VXNAME starts at 244 and is 21 bytes long, and
  // 244 + 21 = 265.
  std::uint32_t ReConnectionAttempt;
  std::int32_t ReConnectionAttemptTimerInterval;
  std::int16_t SendToDeviceTimerInterval;
  std::int16_t MaxInteractiveMsgToSendAtATime;
  std::int16_t MaxBroadcastMsgToSendAtATime;
  std::int32_t SinglePacketSizeInteractive;
  std::int32_t SinglePacketSizeBroadcast;
  std::int32_t IndexOnSubscription;
  // Filled by its own table row from the same text, not copied from the first field, so a later
  // write to one does not reach the other.
  std::uint32_t ReConnectionAttemptCopy;  // the same entry as ReConnectionAttempt
  std::uint32_t BCastDataOnUDP;
  std::int16_t OMSOrdRequestAfterHBCnt;
  std::uint32_t LogRetailClientsAllRequests;
  std::uint32_t LogRetailClientsAllResponses;
  std::uint32_t LogRetailClientsInteractiveResponses;
  std::uint32_t ViewRetailClientsAllRequests;
  std::uint32_t LogAllOMSBroadcastResponses;
  std::uint32_t ViewRetailClientsInteractiveResponses;
  std::uint32_t LogAllOMSInteractiveRequests;
  std::uint32_t LogAllOMSInteractiveResponses;
  std::int32_t OMSBSEBestFiveReqThreadDuration;
  std::uint32_t BCastPortRequired;
  // Holds 30 characters and a terminating zero. A longer name makes reading the file fail and is
  // not cut.
  char RecoveryAppName[31];
  // Holds 10 characters and a terminating zero. This is the one text the table cuts when too long,
  // where the name fields refuse the file.
  char XmlModifiedDate[11];
  char TradeMessageQRegulatory[257];
  std::uint32_t TradeMessageQRegulatoryRequired;
  // Eight paths of 257 bytes follow one another from here: 644 + 8 * 257 = 2700, where
  // Inter2PortRequired begins.
  char OrderQPath[257];
  char TradeQPath[257];
  char OrderRequestQPath[257];
  char EXPLQPath[257];
  char EXPLRequestQPath[257];
  char RetailLoginQPath[257];
  char BcastExcgMsgQPath[257];
  char RefreshModeQueuePath[257];
  std::uint32_t Inter2PortRequired;
  std::uint32_t EnableRefreshMode;
  std::int16_t OMSSysInformationLength;
  std::uint32_t EnableMCXMidNightChanges;
  std::int16_t OMSLogonResponseLength;
  std::uint32_t IsQZAPI;
  std::uint32_t UploadRetailClientInfo;
  std::uint32_t SendLogoffMessageOnOMSReject;
  std::uint32_t BcastFromValmoris;
  std::uint32_t NSEBcastFromValmoris;
  std::uint32_t BSEBcastFromValmoris;
  std::uint32_t NSEFAOBcastFromValmoris;
  std::uint32_t RMSPortRequired;
  std::uint32_t ClientRetainLogin;
  std::uint32_t DisplayLog;
  std::int16_t MSMQCompressionTechnique;
  // No table row writes these bytes, so they keep the zeros set by the constructor: 2758 + 258 =
  // 3016, the offset of the next field.
  std::uint8_t Reserved2758[258];
  std::int16_t QueryTimeOutSec;
  std::int16_t ReferTypeOfMode;
  std::int16_t TypeOfPacking;
  std::int16_t TypeOfMode;
  // The one flag that becomes 1 when its key is absent; the file must hold something other than
  // "Y" to turn it off.
  std::uint32_t IsProcessDietMessages;
  std::int16_t IndicesSubscription;
  // A C++ name cannot contain the hyphen of the key, so the table pairs key and field by hand for
  // these three.
  std::int16_t VX_OMSLog;           // key "VX-OMSLog"
  std::int16_t VX_TARVENLog;        // key "VX-TARVENLog"
  std::int16_t VX_LOGINLOGOFFLog;   // key "VX-LOGINLOGOFFLog"
  // The getter stores 0 here whatever the file says.
  std::int16_t BCastEnable;
  std::int16_t IsNewPassEncryptKey;
  // Zero in a fresh record, but 1 once the getter has run without the key. The next field likewise
  // goes from 0 to 30.
  std::int16_t IsPrimary;
  std::int16_t HAKeepAliveIntervalinSec;
  std::int16_t IsInterNationalExchSupport;
  std::int16_t NewsTypeOfMode;
  // Zero in a fresh record; the getter stores 24681 when the key is absent.
  std::int16_t ENKEY;
  char NewsQueuePath[257];
  std::int16_t UpdateLTTKey;
  // Room for 150 characters and a terminating zero; the odd length puts ErrorLogDrainer back on an
  // even offset, 3309 + 151 = 3460.
  char IndexSegmentId[151];
  std::int16_t ErrorLogDrainer;
  // After the getter this lies in 1 to 100, since sizes outside that range are replaced by 100.
  std::int16_t ErrorLogDrainerFileSize;
  // The constructor sets 0, but the getter replaces it with 1 when the key is absent, so the value
  // depends on whether the getter has run.
  std::int16_t ForceSockDisconnect;
  std::uint32_t EnableRESTServer;
  char RESTServerURL[201];
  // 32 bits wide because its absent value, 60000, exceeds the 32767 a signed 16-bit field can
  // hold.
  std::int32_t RESTTimeOut;
  std::uint32_t EnableIBTService;
  char IBTServiceURL[201];
  std::uint8_t Reserved3880[4];
  // Has no table row, so running the getter again does not reset it. It splits the getter's range
  // in two: writing stops at 3879 and resumes at 3888.
  std::uint32_t SessionModeFlag;  // set at run time from the engine's session-mode markers
  std::uint32_t LoginByTokenSSOEchoBackONOFF;
  // The one Y/N flag stored in 16 bits, which is why the table has a separate 16-bit flag
  // conversion.
  std::int16_t EnableEncryptionForTokenSSO;
  char TenentId[51];
  char ManagerInstanceID[51];
  std::uint32_t MaxOrderNoByPassKey;
};

#pragma pack(pop)

// Checks the total as well as the offsets, because offsets alone would not notice a longer last
// field.
static_assert(sizeof(ServerUserInformation) == 76);
static_assert(offsetof(ServerUserInformation, SERVER_UserId) == 0);
static_assert(offsetof(ServerUserInformation, SERVER_UserPwd) == 22);
static_assert(offsetof(ServerUserInformation, SERVER_UserNewPwd) == 47);
static_assert(offsetof(ServerUserInformation, IsBackendDownload) == 72);

// The field's name becomes the error text. When a field is inserted, the checks behind it fail
// together, and the first one reported points at the place of the change.
#define TARVEN_CHECK_OFFSET(field, offset) \
  static_assert(offsetof(ApplicationConstants, field) == (offset), #field)
TARVEN_CHECK_OFFSET(ServerUser, 0);
TARVEN_CHECK_OFFSET(XMLENCRYPTION, 76);
TARVEN_CHECK_OFFSET(Reserved80, 80);
TARVEN_CHECK_OFFSET(MESSAGESFILENAMEKRV, 84);
TARVEN_CHECK_OFFSET(CONFIGFILENAME, 110);
TARVEN_CHECK_OFFSET(ERRORFILENAME, 136);
TARVEN_CHECK_OFFSET(VERSION, 162);
TARVEN_CHECK_OFFSET(CONFIGADMINFILENAME, 173);
TARVEN_CHECK_OFFSET(RECOVERYCONFIGFILENAME, 199);
TARVEN_CHECK_OFFSET(CLIENTDATACOMPRESSION, 225);
TARVEN_CHECK_OFFSET(VXVERSION, 229);
TARVEN_CHECK_OFFSET(CONFIGLOGINMODE, 240);
TARVEN_CHECK_OFFSET(VXNAME, 244);
// Everything before this offset belongs to other sources and must not get a row in the application
// file's table.
TARVEN_CHECK_OFFSET(ReConnectionAttempt, 265);
TARVEN_CHECK_OFFSET(ReConnectionAttemptTimerInterval, 269);
TARVEN_CHECK_OFFSET(SendToDeviceTimerInterval, 273);
TARVEN_CHECK_OFFSET(MaxInteractiveMsgToSendAtATime, 275);
TARVEN_CHECK_OFFSET(MaxBroadcastMsgToSendAtATime, 277);
TARVEN_CHECK_OFFSET(SinglePacketSizeInteractive, 279);
TARVEN_CHECK_OFFSET(SinglePacketSizeBroadcast, 283);
TARVEN_CHECK_OFFSET(IndexOnSubscription, 287);
TARVEN_CHECK_OFFSET(ReConnectionAttemptCopy, 291);
TARVEN_CHECK_OFFSET(BCastDataOnUDP, 295);
TARVEN_CHECK_OFFSET(OMSOrdRequestAfterHBCnt, 299);
TARVEN_CHECK_OFFSET(LogRetailClientsAllRequests, 301);
TARVEN_CHECK_OFFSET(LogRetailClientsAllResponses, 305);
TARVEN_CHECK_OFFSET(LogRetailClientsInteractiveResponses, 309);
TARVEN_CHECK_OFFSET(ViewRetailClientsAllRequests, 313);
TARVEN_CHECK_OFFSET(LogAllOMSBroadcastResponses, 317);
TARVEN_CHECK_OFFSET(ViewRetailClientsInteractiveResponses, 321);
TARVEN_CHECK_OFFSET(LogAllOMSInteractiveRequests, 325);
TARVEN_CHECK_OFFSET(LogAllOMSInteractiveResponses, 329);
TARVEN_CHECK_OFFSET(OMSBSEBestFiveReqThreadDuration, 333);
TARVEN_CHECK_OFFSET(BCastPortRequired, 337);
TARVEN_CHECK_OFFSET(RecoveryAppName, 341);
TARVEN_CHECK_OFFSET(XmlModifiedDate, 372);
TARVEN_CHECK_OFFSET(TradeMessageQRegulatory, 383);
// The 257-byte text before it ends at 383 + 257 = 640.
TARVEN_CHECK_OFFSET(TradeMessageQRegulatoryRequired, 640);
TARVEN_CHECK_OFFSET(OrderQPath, 644);
TARVEN_CHECK_OFFSET(TradeQPath, 901);
TARVEN_CHECK_OFFSET(OrderRequestQPath, 1158);
TARVEN_CHECK_OFFSET(EXPLQPath, 1415);
TARVEN_CHECK_OFFSET(EXPLRequestQPath, 1672);
TARVEN_CHECK_OFFSET(RetailLoginQPath, 1929);
TARVEN_CHECK_OFFSET(BcastExcgMsgQPath, 2186);
TARVEN_CHECK_OFFSET(RefreshModeQueuePath, 2443);
TARVEN_CHECK_OFFSET(Inter2PortRequired, 2700);
TARVEN_CHECK_OFFSET(EnableRefreshMode, 2704);
TARVEN_CHECK_OFFSET(OMSSysInformationLength, 2708);
TARVEN_CHECK_OFFSET(EnableMCXMidNightChanges, 2710);
TARVEN_CHECK_OFFSET(OMSLogonResponseLength, 2714);
TARVEN_CHECK_OFFSET(IsQZAPI, 2716);
TARVEN_CHECK_OFFSET(UploadRetailClientInfo, 2720);
TARVEN_CHECK_OFFSET(SendLogoffMessageOnOMSReject, 2724);
TARVEN_CHECK_OFFSET(BcastFromValmoris, 2728);
TARVEN_CHECK_OFFSET(NSEBcastFromValmoris, 2732);
TARVEN_CHECK_OFFSET(BSEBcastFromValmoris, 2736);
TARVEN_CHECK_OFFSET(NSEFAOBcastFromValmoris, 2740);
TARVEN_CHECK_OFFSET(RMSPortRequired, 2744);
TARVEN_CHECK_OFFSET(ClientRetainLogin, 2748);
TARVEN_CHECK_OFFSET(DisplayLog, 2752);
TARVEN_CHECK_OFFSET(MSMQCompressionTechnique, 2756);
TARVEN_CHECK_OFFSET(Reserved2758, 2758);
// Resizing the reserved block moves this check and all later ones.
TARVEN_CHECK_OFFSET(QueryTimeOutSec, 3016);
TARVEN_CHECK_OFFSET(ReferTypeOfMode, 3018);
TARVEN_CHECK_OFFSET(TypeOfPacking, 3020);
TARVEN_CHECK_OFFSET(TypeOfMode, 3022);
TARVEN_CHECK_OFFSET(IsProcessDietMessages, 3024);
TARVEN_CHECK_OFFSET(IndicesSubscription, 3028);
TARVEN_CHECK_OFFSET(VX_OMSLog, 3030);
TARVEN_CHECK_OFFSET(VX_TARVENLog, 3032);
TARVEN_CHECK_OFFSET(VX_LOGINLOGOFFLog, 3034);
TARVEN_CHECK_OFFSET(BCastEnable, 3036);
TARVEN_CHECK_OFFSET(IsNewPassEncryptKey, 3038);
TARVEN_CHECK_OFFSET(IsPrimary, 3040);
TARVEN_CHECK_OFFSET(HAKeepAliveIntervalinSec, 3042);
TARVEN_CHECK_OFFSET(IsInterNationalExchSupport, 3044);
TARVEN_CHECK_OFFSET(NewsTypeOfMode, 3046);
TARVEN_CHECK_OFFSET(ENKEY, 3048);
TARVEN_CHECK_OFFSET(NewsQueuePath, 3050);
TARVEN_CHECK_OFFSET(UpdateLTTKey, 3307);
TARVEN_CHECK_OFFSET(IndexSegmentId, 3309);
TARVEN_CHECK_OFFSET(ErrorLogDrainer, 3460);
TARVEN_CHECK_OFFSET(ErrorLogDrainerFileSize, 3462);
TARVEN_CHECK_OFFSET(ForceSockDisconnect, 3464);
TARVEN_CHECK_OFFSET(EnableRESTServer, 3466);
TARVEN_CHECK_OFFSET(RESTServerURL, 3470);
TARVEN_CHECK_OFFSET(RESTTimeOut, 3671);
TARVEN_CHECK_OFFSET(EnableIBTService, 3675);
TARVEN_CHECK_OFFSET(IBTServiceURL, 3679);
// Follows the 201-byte URL: 3679 + 201 = 3880.
TARVEN_CHECK_OFFSET(Reserved3880, 3880);
TARVEN_CHECK_OFFSET(SessionModeFlag, 3884);
TARVEN_CHECK_OFFSET(LoginByTokenSSOEchoBackONOFF, 3888);
TARVEN_CHECK_OFFSET(EnableEncryptionForTokenSSO, 3892);
TARVEN_CHECK_OFFSET(TenentId, 3894);
TARVEN_CHECK_OFFSET(ManagerInstanceID, 3945);
TARVEN_CHECK_OFFSET(MaxOrderNoByPassKey, 3996);
#undef TARVEN_CHECK_OFFSET
// Fixes the end of the record: the last field starts at 3996 and takes 4 bytes.
static_assert(sizeof(ApplicationConstants) == 4000);
