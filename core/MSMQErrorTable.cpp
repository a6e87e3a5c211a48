/*
 * Turns a queue result code into readable text, and the error number of a failed system call into
 * such a code. The two steps chain: the code that MSMQResultFromErrno gives can be handed to
 * MSMQResultText, which searches one constant table. Every code the error mapping can return has a
 * row in that table, so a mapped failure does not end in the unknown text. Nothing is stored
 * between calls, and the two functions can be used in either order or alone.
 */
#include "core/MSMQErrorTable.h"

#include <cerrno>

namespace {

// The code stays unsigned here because values from 0x80000000 up do not fit a signed 32-bit
// integer; the lookup converts it before comparing. The text points at a string literal, which
// lives as long as the program.
struct ResultText {
  std::uint32_t code;
  const char* text;
};

// Each text carries its own code in hex, so a caller that prints the code beside the text shows it
// twice. The rows rise by code for the reader's sake only, since the lookup walks them from the
// top and does not rely on the order. A code should have one row, because the first match wins.
// Numbers may be skipped: 0xC00E0004, for example, has no row and gets the unknown text.
constexpr ResultText kResultTexts[] = {
    {0x400E0001u, "0x400E0001L  One or more of the passed properties resulted in warning but the function completed."},
    {0x400E0002u, "0x400E0002L  The property ID is invalid."},
    {0x400E0003u, "0x400E0003L  The specified property is not valid for this operation and was ignored."},
    {0x400E0004u, "0x400E0004L  The specified property is not supported and was ignored."},
    {0x400E0005u, "0x400E0005L  The specified property already appeared in the property array and was ignored."},
    {0x400E0006u, "0x400E0006L  An asynchronous operation is pending."},
    {0x400E0009u, "0x400E0009L  The format name buffer supplied to MQCreateQueue was too small to fit the format name. Queue was created successfully."},
    {0xC00E0001u, "0xC00E0001L Generic Error"},
    {0xC00E0002u, "0xC00E0002L  One or more of the passed properties are invalid."},
    {0xC00E0003u, "0xC00E0003L The queue is not registered in the DS."},
    {0xC00E0005u, "0xC00E0005L  A queue with the same pathname is already registered."},
    {0xC00E0006u, "0xC00E0006L   An invalid parameter passed to a function."},
    {0xC00E0007u, "0xC00E0007L   An invalid handle passed to a function."},
    {0xC00E0008u, "0xC00E0008L   The operation was cancelled before it could be completed."},
    {0xC00E0009u, "0xC00E0009L   Sharing violation. The queue is already opened for exclusive receive."},
    {0xC00E000Bu, "0xC00E000BL   The Message Queues service is not available."},
    {0xC00E000Du, "0xC00E000DL  The specified machine could not be found."},
    {0xC00E0010u, "0xC00E0010L  Illegal sort specified in MQLocateBegin (e.g., duplicate columns)."},
    {0xC00E0011u, "0xC00E0011L  The user specified is not a valid user."},
    {0xC00E0013u, "0xC00E0013L  A connection with the DS cannot be established."},
    {0xC00E0014u, " 0xC00E0014L   Illegal queue path name."},
    {0xC00E0018u, " 0xC00E0018L   Illegal property value."},
    {0xC00E0019u, "0xC00E0019L   Invalid VARTYPE value."},
    {0xC00E001Au, "0xC00E001AL   The buffer supplied to MQReceiveMessage for message body retrieval was too small. The message was not removed from the queue."},
    {0xC00E001Bu, "0xC00E001BL   The MQReceiveMessage timeout has expired."},
    {0xC00E001Cu, "0xC00E001CL   MQ_ACTION_PEEK_NEXT cannot be used with the current cursor position."},
    {0xC00E001Du, "0xC00E001DL   The message pointed at by the cursor has been removed from the queue."},
    {0xC00E001Eu, "0xC00E001EL  The given format name is invalid."},
    {0xC00E001Fu, "0xC00E001FL  The format name buffer supplied to the API was too small to fit the format name."},
    {0xC00E0020u, "0xC00E0020L  The requested operation for the specified format name is not supported."},
    {0xC00E0021u, "0xC00E0021L  The specified security descriptor is not a valid security descriptor."},
    {0xC00E0022u, "0xC00E0022L  The passed buffer for the user ID property is too small."},
    {0xC00E0023u, "0xC00E0023L  The size of the buffer passed to MQGetQueueSecurity is too small."},
    {0xC00E0024u, "0xC00E0024L  The RPC server cannot impersonate the client application, hence security credentials could not be verified."},
    {0xC00E0025u, "0xC00E0025L   Access is denied."},
    {0xC00E0026u, "0xC00E0026L   The client does not have the required privileges to perform the operation."},
    {0xC00E0027u, "0xC00E0027L   Insufficient resources to perform operation."},
    {0xC00E0028u, "0xC00E0028L   The request failed because the user buffer is too small to hold the returned information."},
    {0xC00E002Au, "0xC00E002AL   Could not store a recoverable or journal message. The message was not sent."},
    {0xC00E002Bu, "0xC00E002BL   The passed buffer for the user certificate property is too small."},
    {0xC00E002Cu, "0xC00E002CL   The user certificate is not valid."},
    {0xC00E002Du, "0xC00E002DL   The internal certificate is corrupted."},
    {0xC00E002Fu, "0xC00E002FL   The internal certificate for the user does not exist."},
    {0xC00E0030u, "0xC00E0030L   A cryptographic function has failed."},
    {0xC00E0031u, "0xC00E0031L   The personal certificate store is corrupted."},
    {0xC00E0033u, "0xC00E0033L   The computer does not support encryption operations."},
    {0xC00E0035u, "0xC00E0035L   Bad security context."},
    {0xC00E0036u, "0xC00E0036L   Could not get the SID information out of the thread token."},
    {0xC00E0037u, "0xC00E0037L   Could not get the account information for the user."},
    {0xC00E0038u, "0xC00E0038L   Invalid MQCOLUMNS parameter."},
    {0xC00E0039u, "0xC00E0039L   Invalid propid value."},
    {0xC00E003Au, "0xC00E003AL   Invalid relation value in restriction."},
    {0xC00E003Bu, "0xC00E003BL   Illegal property buffer size."},
    {0xC00E003Cu, "0xC00E003CL   Invalid propid value in MQRESTRICTION parameter."},
    {0xC00E003Du, "0xC00E003DL   Illegal MQQUEUEPROPS parameter, either null or with zero properties."},
    {0xC00E003Eu, "0xC00E003EL   Invalid propid for the requested operation."},
    {0xC00E003Fu, "0xC00E003FL   Not all the required properties for the operation were specified."},
    {0xC00E0040u, "0xC00E0040L   The computer object already exists in the DS."},
    {0xC00E0041u, "0xC00E0041L   Illegal MQQMPROPS parameter, either null or with zero properties."},
    {0xC00E0042u, "0xC00E0042L   The DS is full."},
    {0xC00E0043u, "0xC00E0043L   Internal DS error."},
    {0xC00E0044u, "0xC00E0044L   Invalid object owner."},
    {0xC00E0045u, "0xC00E0045L The specified access mode is not supported."},
    {0xC00E0046u, "0xC00E0046L The supplied result buffer is too small."},
    {0xC00E0048u, "0xC00E0048L The connected network can not be deleted, it is in use."},
    {0xC00E0049u, "0xC00E0049L No response from object owner."},
    {0xC00E004Au, "0xC00E004AL Object owner is not reachable."},
    {0xC00E004Bu, "0xC00E004BL Error while reading from a queue residing on a remote computer."},
    {0xC00E004Cu, "0xC00E004CL Cannot connect to the distributed transaction coordinator."},
    {0xC00E004Eu, "0xC00E004EL Cannot import the transaction."},
    {0xC00E0050u, "0xC00E0050L Wrong transaction usage."},
    {0xC00E0051u, "0xC00E0051L Wrong transaction operations sequence."},
    {0xC00E0055u, "0xC00E0055L Connector type is mandatory when sending an acknowledgement or secure message."},
    {0xC00E0056u, "0xC00E0056L The queue manager has been restarted. The queue handle is stale and should be closed."},
    {0xC00E0058u, "0xC00E0058L Cannot enlist the transaction."},
    {0xC00E005Au, "0xC00E005AL The queue was deleted. Messages cannot be received anymore using this queue handle."},
    {0xC00E005Bu, "0xC00E005BL Invalid context parameter."},
    {0xC00E005Cu, "0xC00E005CL Invalid propid value in MQSORTSET."},
    {0xC00E005Du, "0xC00E005DL The passed label is too long."},
    {0xC00E005Eu, "0xC00E005EL The label buffer supplied to the API was too small."},
    {0xC00E005Fu, "0xC00E005FL The list of directory servers is empty."},
    {0xC00E0060u, "0xC00E0060L The directory database is in read-only mode."},
    {0xC00E0061u, "0xC00E0061L The passed buffer for the symmetric key property is too small."},
    {0xC00E0062u, "0xC00E0062L The passed buffer for the signature property is too small."},
    {0xC00E0063u, "0xC00E0063L The passed buffer for the provider name property is too small."},
    {0xC00E0064u, "0xC00E0064L The operation is illegal on a foreign message queuing system."},
    {0xC00E0065u, "0xC00E0065L Another directory server is being installed; write operations are not allowed at this stage."},
    {0xC00E0066u, "0xC00E0066L Independent clients cannot serve dependent clients."},
    {0xC00E0067u, "0xC00E0067L The number of dependent clients served by this server reached its upper limit."},
    {0xC00E0068u, "0xC00E0068L The queue file was deleted because it was corrupted."},
    {0xC00E0069u, "0xC00E0069L The remote machine is not available."},
};

// Adding or dropping a row stops the build until this number is changed with it. It guards the
// number of rows, not their codes or texts.
static_assert(sizeof(kResultTexts) / sizeof(kResultTexts[0]) == 91);

}  // namespace

// Walks the table row by row, at most 91 comparisons. The result is never null and points at
// constant text, so the caller must not free or change it.
const char* MSMQResultText(std::int32_t code) {
  for (const ResultText& entry : kResultTexts) {
    // Both sides must be signed for the match to work on error codes: 0xC00E0003 becomes
    // -1072824317, the same value as MQ_ERROR_QUEUE_NOT_FOUND. Codes starting 0x400E stay
    // positive, so 0x400E0001 is 1074659329.
    if (MSMQResult(entry.code) == code) return entry.text;
  }
  // MQ_OK also ends here, as 0 has no row, so a caller should test for success before asking for a
  // text.
  return kUnknownMSMQResultText;
}

// Call this only after a failure: 0 has no case of its own and would come back as MQ_ERROR.
// Several error numbers share one result, so the original number cannot be worked back from the
// code; a caller that needs it must keep it.
std::int32_t MSMQResultFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return MQ_ERROR_QUEUE_NOT_FOUND;
    case EEXIST:
      return MQ_ERROR_QUEUE_EXISTS;
    // Both refusals, by file permission and by missing privilege, give one access result.
    case EACCES:
    case EPERM:
      return MQ_ERROR_ACCESS_DENIED;
    // QueueReader gives EBADF itself when it is used while closed, so this result need not come
    // from the system.
    case EBADF:
      return MQ_ERROR_INVALID_HANDLE;
    case ENAMETOOLONG:
      return MQ_ERROR_ILLEGAL_QUEUE_PATHNAME;
    case EINVAL:
      return MQ_ERROR_INVALID_PARAMETER;
    // Limits on descriptors, memory, space and queue room all fold into one result. For example,
    // ENOSPC gives 0xC00E0027, whose text speaks of insufficient resources.
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOSPC:
    // EAGAIN reads as a full queue, which is its meaning for a send. On a receive it means an
    // empty queue, and QueueReader::Find handles that case itself by waiting. EWOULDBLOCK is the
    // same number on Linux, so a separate case for it would not compile there.
    case EAGAIN:    // a full queue
    case EMSGSIZE:  // a message larger than the queue takes
    // QueueReader::TakeOne returns this once it holds kHeldMessagesMax messages.
    case ENOBUFS:   // the handler's hold is full
      return MQ_ERROR_INSUFFICIENT_RESOURCES;
    case ENOSYS:
      return MQ_ERROR_SERVICE_NOT_AVAILABLE;
    // Any number not listed becomes the generic 0xC00E0001. ETIMEDOUT is among them, but
    // QueueReader reports a timeout as its own outcome and not as an error.
    default:
      return MQ_ERROR;
  }
}
