/*
 * Ends the current operation by throwing EAbort with its default message.
 */
#include "platform/Exceptions.h"

void Abort() { throw EAbort(); }
