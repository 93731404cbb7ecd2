#pragma once
// The program's exception classes: one base with a message, as the callers
// turn every failure into the message box with its text.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

#define QD_EXCEPTION(Name, Base) \
  class Name : public Base {     \
   public:                       \
    using Base::Base;            \
  };

QD_EXCEPTION(EStreamError, Exception)
QD_EXCEPTION(EReadError, EStreamError)
QD_EXCEPTION(EWriteError, EStreamError)
QD_EXCEPTION(EFOpenError, EStreamError)
QD_EXCEPTION(EFCreateError, EStreamError)
QD_EXCEPTION(EConvertError, Exception)
QD_EXCEPTION(EInvalidGraphic, Exception)
QD_EXCEPTION(EInvalidGraphicOperation, Exception)
QD_EXCEPTION(EOutOfResources, Exception)
QD_EXCEPTION(EOutOfMemory, Exception)
QD_EXCEPTION(EListError, Exception)
QD_EXCEPTION(EIniFileException, Exception)
QD_EXCEPTION(EFormatError, Exception)

// Silent exception: aborts an operation without a message.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  using Exception::Exception;
};

[[noreturn]] void Abort();
