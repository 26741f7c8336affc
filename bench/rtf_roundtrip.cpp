// rtf_roundtrip IN.rtf OUT.rtf
// Loads a whole RTF document into a section editor (offscreen) and writes the
// editor's document back with the section RTF writer.  Prints
// "chars=N paragraphs=N pictures=N links=N"; reader and writer notes go to
// standard error.  Exit code 0, or 2 for a usage or file error.
#include <QApplication>
#include <QByteArray>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/richedit/rtfwriter.h"
#include "app/richedit/sectioneditor.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: %s IN.rtf OUT.rtf\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  QApplication app(argc, argv);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "rtf_roundtrip: cannot read %s\n", argv[1]);
    return 2;
  }
  std::ostringstream data;
  data << in.rdbuf();

  qv::SectionEditor editor;
  qv::RtfReadResult read = editor.LoadRtf(data.str());
  qv::RtfWriteResult written = qv::WriteRtf(*editor.document());
  for (const std::string& line : read.log) std::cerr << line << "\n";
  for (const std::string& line : written.log) std::cerr << line << "\n";

  std::ofstream out(argv[2], std::ios::binary);
  out << written.rtf;
  out.close();
  if (!out) {
    std::fprintf(stderr, "rtf_roundtrip: cannot write %s\n", argv[2]);
    return 2;
  }
  QString text = editor.toPlainText();
  text.remove(QChar::ObjectReplacementCharacter);
  text.remove(QLatin1Char('\n'));
  std::printf("chars=%lld paragraphs=%d pictures=%d links=%d\n",
              static_cast<long long>(text.size()), written.paragraphs, written.pictures,
              written.links);
  return 0;
}
