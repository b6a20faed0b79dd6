// Compiled on its own as C++17: qpdf 11.3's headers do not compile under clang in C++20.
#include "pdf_reader.h"

#include <exception>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace pdf_reader {

Readback read(const char* data, size_t size) {
    Readback out;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.setAttemptRecovery(false);
    try {
        pdf.processMemoryFile("book.pdf", data, size);
        // Each entry read at its offset: the object there must be the one the table names.
        for (const auto& [id, entry] : pdf.getXRefTable()) {
            if (pdf.getObject(id).getTypeCode() == ::ot_null && out.broken_entry.empty())
                out.broken_entry = id.unparse(' ');
        }
        out.pages = QPDFPageDocumentHelper(pdf).getAllPages().size();
        QPDFObjectHandle tree = pdf.getRoot().getKey("/Pages");
        if (tree.isDictionary() && tree.getKey("/Count").isInteger())
            out.count = tree.getKey("/Count").getIntValue();
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    for (const QPDFExc& w : pdf.getWarnings()) out.warnings += std::string(w.what()) + "\n";
    return out;
}

}  // namespace pdf_reader
