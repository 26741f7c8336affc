// A small C++ library whose classes derive from the standard library, from
// another library and from a template parameter.
#include <vector>

namespace tiny {

class Buffer : public std::vector<int> {
 public:
  int Size() const;
};

template <typename Base>
class Mixin : public Base {
 public:
  void Mix();
};

class Handle : private other::noncopyable {
 public:
  void Close();
};

}  // namespace tiny
