#pragma once
// The step-by-step guide of a screen recording on paper, printed through the print panel's road with
// its page settings and log line.
#include <QString>

class QTextDocument;
struct ScreenRecording;

namespace Printer {

void guide(const ScreenRecording& recording);

// The guide as a document (title, summary, steps with their pictures at most 460 wide).
void buildGuide(QTextDocument& document, const ScreenRecording& recording);
// The job title of a recording's guide.
QString guideTitle(const ScreenRecording& recording);

}  // namespace Printer
