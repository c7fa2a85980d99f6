/*
 * Answers GraphQL POSTs from an in-memory store of streams, branches and commits. Handle takes the
 * query text from the JSON body. Execute parses it with a small recursive-descent Parser into a
 * tree of Fields, runs the one root field as a mutation or query against streams_ and commits_,
 * and lets Project cut the answer down to the selected fields. Any parse, argument or JSON error
 * becomes an errors array in the reply, still with HTTP status 200; Execute, Commits and
 * StreamCount share mutex_, and every new id comes from one counter.
 */
#include "graphql_service.h"

#include <cctype>
#include <ctime>
#include <stdexcept>

namespace testsupport {
namespace {

using nlohmann::json;

// Thrown for malformed documents and bad arguments; Execute turns it, like any std::exception,
// into an errors reply.
struct GqlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A parsed field: name, arguments (as JSON values) and sub-selection.
struct Field {
  std::string name;
  json args = json::object();
  std::vector<Field> selection;
};

// Holds a reference to the text, which must outlive the Parser; i_ is the read position, moved
// past whitespace and commas by every reading helper.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  // Returns the root fields; sets isMutation.
  std::vector<Field> Document(bool& isMutation) {
    Skip();
    isMutation = false;
    // The operation keyword is optional, and nothing may follow it but the selection: "query Q {
    // ... }" fails with "expected {" because an operation name is not read.
    if (PeekName() == "mutation") {
      Name();
      isMutation = true;
    } else if (PeekName() == "query") {
      Name();
    }
    auto fields = Selection();
    Skip();
    if (i_ != s_.size()) throw GqlError("unexpected text after the operation");
    return fields;
  }

 private:
  // Commas count as whitespace, so argument and list separators need no handling of their own.
  void Skip() {
    while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ','))
      ++i_;
  }
  void Expect(char c) {
    Skip();
    if (i_ >= s_.size() || s_[i_] != c) throw GqlError(std::string("expected ") + c);
    ++i_;
  }
  // Peeks without consuming; callers step past the character with ++i_.
  bool Next(char c) {
    Skip();
    return i_ < s_.size() && s_[i_] == c;
  }
  std::string PeekName() {
    Skip();
    size_t j = i_;
    while (j < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[j])) || s_[j] == '_')) ++j;
    return s_.substr(i_, j - i_);
  }
  std::string Name() {
    std::string n = PeekName();
    // An empty name, from a non-name character or the end of the text, is rejected, as is one that
    // starts with a digit.
    if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) throw GqlError("expected a name");
    i_ += n.size();
    return n;
  }
  std::vector<Field> Selection() {
    Expect('{');
    std::vector<Field> fields;
    while (!Next('}')) {
      // At the end of the text Next returns false, so without this check the loop would never end.
      if (i_ >= s_.size()) throw GqlError("unterminated selection");
      Field f;
      f.name = Name();
      if (Next('(')) {
        ++i_;
        while (!Next(')')) {
          std::string arg = Name();
          Expect(':');
          f.args[arg] = Value();
        }
        ++i_;
      }
      if (Next('{')) f.selection = Selection();
      fields.push_back(std::move(f));
    }
    ++i_;
    return fields;
  }
  json Value() {
    Skip();
    if (i_ >= s_.size()) throw GqlError("expected a value");
    const char c = s_[i_];
    if (c == '"') {
      size_t j = i_ + 1;
      while (j < s_.size() && s_[j] != '"') j += s_[j] == '\\' ? 2 : 1;
      if (j >= s_.size()) throw GqlError("unterminated string");
      // The quoted slice, with escapes skipped in pairs, is parsed as JSON so escapes are decoded
      // the JSON way; a failed parse gives a discarded value, which fails the is_string test. For
      // "a\"b" the scan steps over \" and stops at the last quote.
      json v = json::parse(s_.substr(i_, j - i_ + 1), nullptr, false);
      if (!v.is_string()) throw GqlError("bad string");
      i_ = j + 1;
      return v;
    }
    if (c == '[') {
      ++i_;
      json list = json::array();
      while (!Next(']')) list.push_back(Value());
      ++i_;
      return list;
    }
    if (c == '{') {
      ++i_;
      json obj = json::object();
      while (!Next('}')) {
        std::string key = Name();
        Expect(':');
        obj[key] = Value();
      }
      ++i_;
      return obj;
    }
    // Only integers are read: an optional minus and digits. A lone "-" makes stoll throw, and
    // "1.5" reads 1 and leaves ".5" to fail as the next name.
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i_ + 1;
      while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
      const long long v = std::stoll(s_.substr(i_, j - i_));
      i_ = j;
      return v;
    }
    // Bare names other than true, false and null are rejected.
    const std::string n = Name();
    if (n == "true") return true;
    if (n == "false") return false;
    if (n == "null") return nullptr;
    throw GqlError("unexpected " + n);
  }

  const std::string& s_;
  size_t i_ = 0;
};

// Missing or non-string values throw, naming the key.
std::string Text(const json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) throw GqlError(std::string("missing text ") + key);
  return *it;
}

// A missing key gives the fallback, but a present non-integer is an error rather than falling
// back.
long long Int(const json& args, const char* key, long long fallback) {
  const auto it = args.find(key);
  if (it == args.end()) return fallback;
  if (!it->is_number_integer()) throw GqlError(std::string("not an integer: ") + key);
  return *it;
}

// UTC time at second precision in the form YYYY-MM-DDTHH:MM:SSZ: 20 characters, which fit the
// 32-byte buffer.
std::string NowText() {
  char buf[32];
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Keeps the selected members of a value (recursively through arrays).
json Project(const json& value, const std::vector<Field>& selection) {
  // An empty selection ends the recursion and keeps the whole value, and a selected member missing
  // from the value becomes null: selecting {id, x} from {"id":"s","name":"n"} gives
  // {"id":"s","x":null}.
  if (selection.empty() || value.is_null()) return value;
  if (value.is_array()) {
    json out = json::array();
    for (const auto& v : value) out.push_back(Project(v, selection));
    return out;
  }
  json out = json::object();
  for (const auto& f : selection) {
    const auto it = value.find(f.name);
    out[f.name] = it == value.end() ? json(nullptr) : Project(*it, f.selection);
  }
  return out;
}

// Gives the first root-level field of that name, or null; Execute uses it to see whether branches,
// branchByType or streams was selected.
const Field* Find(const std::vector<Field>& fields, const char* name) {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace

std::string GraphqlService::NewId(const char* prefix) {
  // All kinds share one counter, so a streamCreate takes two consecutive numbers, one for the
  // stream and the next for its main branch.
  return prefix + std::to_string(nextId_++);
}

json GraphqlService::StreamJson(const Stream& s) const {
  json branches = json::array();
  // Branches go under branchList; the branches and branchByType members that queries ask for are
  // derived from it in Execute.
  for (const auto& b : s.branches)
    branches.push_back({{"id", b.id},
                        {"name", b.name},
                        {"type", b.type},
                        {"description", b.description},
                        {"createdAt", b.createdAt}});
  return {{"id", s.id},
          {"name", s.name},
          {"description", s.description},
          {"createdAt", s.createdAt},
          {"updatedAt", s.updatedAt},
          {"branchList", branches}};
}

json GraphqlService::Execute(const std::string& document) {
  try {
    bool isMutation = false;
    const auto roots = Parser(document).Document(isMutation);
    // Exactly one root field is accepted, so a document asking for stream and user together is an
    // error.
    if (roots.size() != 1) throw GqlError("one root field expected");
    const Field& root = roots.front();
    // The lock is taken only after parsing, which touches no shared state.
    std::lock_guard lock(mutex_);
    json data;
    if (isMutation && root.name == "streamCreate") {
      const json& in = root.args.at("stream");
      Stream s{NewId("stream-"), Text(in, "name"), Text(in, "description"), NowText(), NowText(), {}};
      // Every new stream starts with a main branch of type 0.
      s.branches.push_back({NewId("branch-"), "main", "", NowText(), 0});
      data = s.id;
      streams_[s.id] = std::move(s);
    } else if (isMutation && root.name == "streamDelete") {
      // True when a stream with that id was removed, false when none existed.
      data = streams_.erase(Text(root.args, "id")) > 0;
    } else if (isMutation && root.name == "branchCreate") {
      const json& in = root.args.at("branch");
      auto it = streams_.find(Text(in, "streamId"));
      if (it == streams_.end()) throw GqlError("no such stream");
      Branch b{NewId("branch-"), Text(in, "name"), Text(in, "description"), NowText(),
               Int(in, "type", 0)};
      data = b.id;
      it->second.branches.push_back(std::move(b));
    } else if (isMutation && root.name == "branchDelete") {
      const json& in = root.args.at("branch");
      auto it = streams_.find(Text(in, "streamId"));
      if (it == streams_.end()) throw GqlError("no such stream");
      auto& bs = it->second.branches;
      // erase_if returns the number removed. Text(in, "id") is read inside the predicate, so a
      // missing id throws only when the stream has a branch; with none, the answer is false.
      const auto n = std::erase_if(bs, [&](const Branch& b) { return b.id == Text(in, "id"); });
      data = n > 0;
    } else if (isMutation && root.name == "commitCreate") {
      const json& in = root.args.at("commit");
      Commit c;
      c.id = NewId("commit-");
      c.streamId = Text(in, "streamId");
      c.branchName = Text(in, "branchName");
      c.objectId = Text(in, "objectId");
      c.message = Text(in, "message");
      c.sourceApplication = Text(in, "sourceApplication");
      // taskIds is required: at throws when it is missing, and get throws when an element is not a
      // string.
      for (const auto& t : in.at("taskIds")) c.taskIds.push_back(t.get<std::string>());
      c.totalChildrenCount = Int(in, "totalChildrenCount", 0);
      // The stream is checked only after every argument is read, so argument errors come first;
      // the branch name is never checked against the stream's branches.
      if (!streams_.count(c.streamId)) throw GqlError("no such stream");
      data = c.id;
      commits_.push_back(std::move(c));
    } else if (!isMutation && root.name == "stream") {
      auto it = streams_.find(Text(root.args, "id"));
      if (it == streams_.end()) {
        // An unknown stream answers null data rather than an error.
        data = nullptr;
      } else {
        json s = StreamJson(it->second);
        if (const Field* f = Find(root.selection, "branches")) {
          // Gives the first limit branches, 25 by default, with totalCount counting all of them;
          // the cursor is echoed but skips nothing. With 3 branches and limit 2 there are two
          // items and totalCount is 3.
          const auto limit = Int(f->args, "limit", 25);
          json items = json::array();
          for (const auto& b : s["branchList"])
            if (static_cast<long long>(items.size()) < limit) items.push_back(b);
          s["branches"] = {{"totalCount", s["branchList"].size()},
                           {"cursor", f->args.value("cursor", "")},
                           {"items", items}};
        }
        if (const Field* f = Find(root.selection, "branchByType")) {
          s["branchByType"] = nullptr;
          for (const auto& b : s["branchList"])
            if (b["type"] == Int(f->args, "type", 0)) {
              s["branchByType"] = b;
              break;
            }
        }
        // branchList, branches and branchByType reach the answer only if they were selected.
        data = Project(s, root.selection);
      }
    } else if (!isMutation && root.name == "user") {
      // A fixed user, the same for every request.
      json user = {{"id", "user-1"},
                   {"email", "demo@ostrivel.example"},
                   {"name", "Demo"},
                   {"createdAt", "2026-01-01T00:00:00Z"}};
      if (const Field* f = Find(root.selection, "streams")) {
        const auto limit = Int(f->args, "limit", 25);
        json items = json::array();
        for (const auto& [id, s] : streams_)
          if (static_cast<long long>(items.size()) < limit) items.push_back(StreamJson(s));
        user["streams"] = {
            {"totalCount", streams_.size()}, {"cursor", f->args.value("cursor", "")}, {"items", items}};
      }
      data = Project(user, root.selection);
    } else {
      throw GqlError("unknown field " + root.name);
    }
    // The answer sits under the root field's name, so data.streamCreate holds the new stream id.
    return {{"data", {{root.name, data}}}};
  } catch (const std::exception& e) {
    // Also catches nlohmann::json errors, such as a missing stream, branch or commit argument from
    // at(), and failures of std::stoll.
    return {{"errors", json::array({{{"message", e.what()}}})}};
  }
}

bool GraphqlService::Handle(const httplib::Request& req, httplib::Response& res) {
  // Other methods and paths return false, leaving them to other handlers.
  if (req.method != "POST" || req.path != "/ostrivel/graphql") return false;
  // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and so
  // gets the no query reply.
  const json body = json::parse(req.body, nullptr, false);
  json reply;
  if (!body.is_object() || !body.contains("query") || !body["query"].is_string())
    reply = {{"errors", json::array({{{"message", "no query"}}})}};
  else
    reply = Execute(body["query"].get<std::string>());
  // Errors are reported in the body only; the status is 200 either way.
  res.status = 200;
  res.set_content(reply.dump(), "application/json");
  return true;
}

std::vector<GraphqlService::Commit> GraphqlService::Commits() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so callers can read it while requests keep arriving.
  return commits_;
}

size_t GraphqlService::StreamCount() const {
  std::lock_guard lock(mutex_);
  return streams_.size();
}

}  // namespace testsupport
