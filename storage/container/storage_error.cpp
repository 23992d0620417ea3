/*
 * Raises page failures as TStorageError: the code picks a short message text, and the code and the
 * count of finished pages travel unchanged for the catcher to read.
 */
#include "storage/container/storage_error.h"

namespace storage {

namespace {

const char* PageErrorText(int32_t code) {
  switch (code) {
    case errPageHeaderRead: return "cannot read the page header";
    case errPageHeaderWrite: return "cannot write the page header";
    case errPageDataRead: return "cannot read the page data";
    case errPageDataWrite: return "cannot write the page data";
    case errPageChecksum: return "the page fails its checksum";
    case errPageDecrypt: return "cannot decrypt the page";
    case errPageEncrypt: return "cannot encrypt the page";
    // Codes outside the page group, errNoSpace among them, get this general text; the exception
    // still carries the exact code.
    default: return "page error";
  }
}

}  // namespace

void RaisePageError(int32_t code, int32_t pages_done) {
  throw TStorageError(code, std::string("TPageFileManager - ") + PageErrorText(code), pages_done);
}

}  // namespace storage
