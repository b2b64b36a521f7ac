/*
 * Heap-allocates the run's one Document, whose tables start zeroed.
 */
#include "core/document/Document.h"

namespace qs {

std::unique_ptr<Document> makeDocument()
{
    return std::make_unique<Document>();
}

} // namespace qs
