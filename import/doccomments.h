// Helpers of the documentation-comment conversion (the conversions
// themselves are members of TImport: ProcessDocTag, BeginDocComment,
// ConvertXmlDocTag, ConvertJavaDocTag, ConvertHtmlLinks).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// A topic link in section RTF: the visible text underlined and protected,
// the jump string after it as hidden text.
std::string TopicLinkRtf(std::string_view visible, std::string_view target);

// The jump string for a link reference found in a comment, or nothing when
// the reference must stay plain text.  Comments are outside input: a
// reference can only ever name a topic, or, where `external` allows it, open
// a web or mail address ("http://", "https://", "www", "mailto:") through the
// one file-opening macro.  A reference that is empty, starts with "!" (a help
// macro), or is an address holding a double quote or ")" (which could end the
// macro's argument) gives nothing.
std::optional<std::string> CommentLinkTarget(std::string_view reference, bool external);

// Every "::" of a source reference becomes ".".
std::string ScopeToDots(std::string_view reference);

// Comment text arrives escaped for section RTF (a backslash before every
// "\", "{" and "}"); this is its plain text again, for the destinations that
// are not RTF: the see-also and keyword lists and the link fields.
std::string UnescapeCommentText(std::string_view text);

// The first `n` characters of RTF text, one fewer when the cut would leave an
// escaping backslash without the character it escapes.
std::string LeftRtfText(std::string_view text, std::size_t n);

}  // namespace qv
