/*
 * Writes a record as one JSON line, taking its fields from the look table and the parts the record
 * itself has.
 */
#include <cstddef>
#include <string>

#include "dishpoint/out/fields.h"
#include "dishpoint/out/formats.h"

namespace lookangle::dish {

std::string format_json(const Record& record) {
  std::string out;
  // A plain look's record in one allocation.
  constexpr std::size_t kPlainRecord = 640;
  out.reserve(kPlainRecord);
  append_json(out, record);
  return out;
}

void append_json(std::string& out, const Record& record) {
  {
    PieceWriter writer(out);
    put_json_object(writer, look_fields(), record, parts_of(record));
  }
  // The writer is gone before the newline joins the same string.
  out += '\n';
}

}  // namespace lookangle::dish
