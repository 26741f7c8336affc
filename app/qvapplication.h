// The program's application object: an exception that leaves a handler is
// shown in an error box and the program goes on; no exception ever crosses
// the Qt event loop.
#pragma once

#include <QApplication>

#include <exception>

namespace qv {

class QvApplication : public QApplication {
  Q_OBJECT

 public:
  QvApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // The standard exception display: the exception's text in an error box;
  // anything that is not a std::exception shows with an empty text.
  static void ShowException(std::exception_ptr error);
};

}  // namespace qv
