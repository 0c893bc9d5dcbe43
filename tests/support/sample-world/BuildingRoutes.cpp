// The routes of the village's own building work panels: training, healing, research, troop
// upgrades, celebrations, the brewery and demolition. Orders change what the next read shows.
#include "SampleWorld.h"

#include <QJsonArray>

#include <memory>
#include <optional>

namespace {

// Something that runs until a moment on the world's clock.
struct Job {
    // For most jobs the id of the chosen option; for a demolition the task id by which it can be
    // cancelled.
    qint64 id = 0;
    QString name;
    qint64 level = 0;
    // In seconds on the clock of Now(). The job counts as over from this very second on.
    qint64 endsAt = 0;
    // Used by demolition alone; the other jobs leave it at 0.
    qint64 slot = 0;
};

// The changeable data behind the routes below. One object serves them all, and they do not look at
// the village in the path, so an order given in one village shows in every other.
struct BuildingState {
    qint64 serial = 800;
    // Troops: id -> (most the resources allow now, most after an exchange).
    QJsonArray barracks;
    // Batches on their way. An entry may lack "endsAt" at first; Batches adds it on the first
    // read.
    QJsonArray training;
    QJsonArray hospital;
    QJsonArray healing;
    // Matches the wounded offered in the hospital list, 30 and 16, and falls as healing is
    // ordered.
    qint64 wounded = 46;
    QJsonArray available;
    QJsonArray smithy;
    QJsonArray celebrations;
    QJsonArray brewery;
    // Empty while nothing runs. A finished job stays until Running is next called for it.
    std::optional<Job> research, upgrade, celebration, festival, demolition;
};

// Each amount is marked as affordable; whether an option can be ordered is decided by its max or
// block, not by this flag.
QJsonArray Cost(std::initializer_list<std::pair<int, qint64>> amounts)
{
    QJsonArray cost;
    for (const auto &[id, amount] : amounts)
        cost.append(QJsonObject { { "id", id }, { "name", "" }, { "amount", amount }, { "enough", true } });
    return cost;
}

// max limits what an order may ask for, while npcMax is only shown. The name is decoded as UTF-8
// from the source's literal.
QJsonObject Troop(
    int id, const char *name, qint64 home, QJsonArray cost, qint64 seconds, qint64 max, qint64 npcMax)
{
    return { { "troopId", id }, { "name", QString::fromUtf8(name) }, { "home", home }, { "unitCost", cost },
        { "unitSeconds", seconds }, { "max", max }, { "npcMax", npcMax } };
}

// The two further values are derived from value in whole numbers: 35 gives 23 for cavalry (70 / 3
// rounded down) and 40 for attack. An empty block means the option can be ordered; otherwise block
// is the error code an order gets back.
QJsonObject Option(int id, const char *name, qint64 level, qint64 value, QJsonArray cost, qint64 seconds,
    const char *block = "", qint64 readyIn = 0)
{
    return { { "id", id }, { "name", QString::fromUtf8(name) }, { "level", level }, { "value", value },
        { "cavalryValue", value * 2 / 3 }, { "attackValue", value + 5 }, { "cost", cost },
        { "seconds", seconds }, { "block", block }, { "readyInSeconds", readyIn } };
}

// Builds the starting state, with now as the moment from which the two jobs already running are
// timed.
std::shared_ptr<BuildingState> SampleBuildings(qint64 now)
{
    auto s = std::make_shared<BuildingState>();
    s->barracks = { Troop(1, "جنديّ المشاة", 120, Cost({ { 1, 95 }, { 2, 75 }, { 3, 40 }, { 4, 40 } }), 400,
                        12, 17),
        Troop(2, "حامل الرمح", 35, Cost({ { 1, 145 }, { 2, 70 }, { 3, 85 }, { 4, 40 } }), 520, 1, 40),
        Troop(3, "المحارب بالفأس", 0, Cost({ { 1, 130 }, { 2, 120 }, { 3, 170 }, { 4, 70 } }), 610, 0, 0) };
    // Five troops at 400 seconds each make the 2000 seconds. Without "endsAt", the countdown
    // begins at the first read.
    s->training = { QJsonObject { { "taskId", 801 }, { "troopId", 1 }, { "name", "جنديّ المشاة" },
        { "count", 5 }, { "remainingSeconds", 2000 } } };
    s->hospital
        = { Troop(1, "جنديّ المشاة", 30, Cost({ { 1, 40 }, { 2, 30 }, { 3, 15 }, { 4, 15 } }), 200, 8, 0),
              Troop(2, "حامل الرمح", 16, Cost({ { 1, 60 }, { 2, 30 }, { 3, 35 }, { 4, 15 } }), 260, 3, 0) };
    s->available = { Option(3, "المحارب بالفأس", 0, 0,
                         Cost({ { 1, 940 }, { 2, 1020 }, { 3, 1200 }, { 4, 600 } }), 3600),
        Option(4, "الكشّاف", 0, 0, Cost({ { 1, 1120 }, { 2, 920 }, { 3, 700 }, { 4, 400 } }), 2700,
            "not_enough_resources", 600) };
    s->smithy
        = { Option(1, "جنديّ المشاة", 2, 45, Cost({ { 1, 400 }, { 2, 320 }, { 3, 260 }, { 4, 120 } }), 1800),
              Option(2, "حامل الرمح", 1, 35, Cost({ { 1, 520 }, { 2, 440 }, { 3, 300 }, { 4, 160 } }), 2400,
                  "not_enough_resources", 900) };
    s->celebrations = { Option(1, "احتفال صغير", 1, 500,
                            Cost({ { 1, 6400 }, { 2, 6650 }, { 3, 5940 }, { 4, 1340 } }), 86400),
        Option(2, "احتفال كبير", 10, 2000, Cost({ { 1, 29700 }, { 2, 33250 }, { 3, 32000 }, { 4, 6700 } }),
            129600, "needs_building_level") };
    s->brewery = { Option(1, "احتفال المعصرة", 1, 1,
                       Cost({ { 1, 2240 }, { 2, 2040 }, { 3, 1990 }, { 4, 400 } }), 43200),
        Option(2, "احتفال المعصرة", 10, 10, Cost({ { 1, 2240 }, { 2, 2040 }, { 3, 1990 }, { 4, 400 } }),
            43200, "needs_building_level") };
    // Research is busy from the start, so an order for it is refused until 1500 seconds have
    // passed.
    s->research = Job { 2, QStringLiteral("حامل الرمح"), 0, now + 1500 };
    // The time fits the rule of the demolition route: level 3 times 300 seconds is 900.
    s->demolition = Job { 901, QStringLiteral("المخبأ"), 3, now + 900, 32 };
    return s;
}

// The job while it runs, null once it is over.
QJsonValue Running(std::optional<Job> &job, qint64 now)
{
    // Clears a finished job as a side effect, which the order routes rely on before they test
    // whether the place is free. At endsAt itself the job is over, so the remaining time shown is
    // at least 1.
    if (job && job->endsAt <= now)
        job.reset();
    if (!job)
        return QJsonValue::Null;
    return QJsonObject { { "id", job->id }, { "name", job->name }, { "level", job->level },
        { "remainingSeconds", job->endsAt - now } };
}

// Returns an empty object when nothing matches, which callers test with isEmpty.
QJsonObject Find(const QJsonArray &list, const char *key, qint64 id)
{
    for (const QJsonValue &v : list)
        if (v.toObject()[key].toInteger() == id)
            return v.toObject();
    return {};
}

// The running batches, without those done.
QJsonArray Batches(QJsonArray &list, qint64 now)
{
    // Two lists are built: left keeps "endsAt" and is stored back, shown is what the client gets.
    QJsonArray left;
    for (const QJsonValue &v : list) {
        QJsonObject b = v.toObject();
        // A missing "endsAt" reads as 0 and marks a batch not yet timed. With 2000 seconds left at
        // the first read, a read 500 seconds later shows 1500.
        if (b["endsAt"].toInteger() == 0)
            b["endsAt"] = now + b["remainingSeconds"].toInteger();
        if (b["endsAt"].toInteger() > now)
            left.append(b);
    }
    // Finished batches are dropped from the state for good here, so a read also tidies up.
    list = left;
    QJsonArray shown;
    for (const QJsonValue &v : left) {
        QJsonObject b = v.toObject();
        b["remainingSeconds"] = b["endsAt"].toInteger() - now;
        // The absolute time is for internal use; the client is given only the remaining seconds.
        b.remove("endsAt");
        shown.append(b);
    }
    return shown;
}

} // namespace

// Registers the handlers over one shared state. They hold it through copies of the shared pointer,
// so it lives as long as they do. In paths built on base the first argument is the village and the
// second the building's slot.
void SampleWorld::AddBuildingRoutes()
{
    auto s = SampleBuildings(Now());
    const QString base = QStringLiteral("/api/v1/villages/{}/buildings/{}");

    // Training: the trapper (slot 36) shows its traps; every other slot is the barracks.
    OnPlayer("GET", base + "/troops", [this, s](const Request &, const QString &, const QStringList &args) {
        const int slot = args.value(1).toInt();
        // Only the labels and trap counts differ: the trapper reports the same options and batches
        // as the barracks.
        const bool trapper = slot == 36;
        return Ok(QJsonObject { { "slot", slot }, { "itemId", trapper ? 36 : 19 },
            { "name", trapper ? QStringLiteral("الصيّاد") : QStringLiteral("الثكنة") }, { "level", 3 },
            { "options", s->barracks }, { "training", Batches(s->training, Now()) }, { "nextInSeconds", 380 },
            { "traps", trapper ? 40 : 0 }, { "trapped", trapper ? 6 : 0 }, { "wounded", 0 },
            { "capacity", 0 }, { "npcSlot", 23 } });
    });
    // Trains or heals count troops of a kind, within what the resources allow.
    auto order
        = [this, s](QJsonArray &options, QJsonArray &batches, const Request &r, const QString &prefix) {
              // Shared by training and healing: the lists come in by reference, so the caller
              // decides which part of the state changes.
              const QJsonObject body = Body(r);
              const qint64 id = body["troopId"].toInteger();
              const qint64 count = body["count"].toInteger();
              for (int i = 0; i < options.size(); ++i) {
                  QJsonObject o = options[i].toObject();
                  if (o["troopId"].toInteger() != id)
                      continue;
                  // Accepts 1 up to max. With max 12 an order for 5 passes and leaves 7, after
                  // which 8 is refused.
                  if (count < 1 || count > o["max"].toInteger())
                      return Error(400, "not_enough_resources", QStringLiteral("الموارد لا تكفي."));
                  // Lowers the limit as if the resources were spent. o is a copy, so it is put
                  // back into the list on the next line.
                  o["max"] = o["max"].toInteger() - count;
                  options[i] = o;
                  // The end is counted from the order, not from the first read, and not from the
                  // end of an earlier batch, so batches run side by side. Five troops at 400
                  // seconds take 2000.
                  batches.append(QJsonObject { { "taskId", ++s->serial }, { "troopId", id },
                      { "name", prefix + o["name"].toString() }, { "count", count },
                      { "remainingSeconds", count * o["unitSeconds"].toInteger() },
                      { "endsAt", Now() + count * o["unitSeconds"].toInteger() } });
                  return NoContent();
              }
              return Error(404, "not_found");
          };
    OnPlayer("POST", base + "/troops", [s, order](const Request &r, const QString &, const QStringList &) {
        return order(s->barracks, s->training, r, QString());
    });

    OnPlayer("GET", base + "/hospital", [this, s](const Request &, const QString &, const QStringList &args) {
        return Ok(QJsonObject { { "slot", args.value(1).toInt() }, { "itemId", 46 }, { "name", "المستشفى" },
            { "level", 2 }, { "options", s->hospital }, { "training", Batches(s->healing, Now()) },
            { "nextInSeconds", 200 }, { "wounded", s->wounded }, { "capacity", 120 }, { "npcSlot", 0 } });
    });
    OnPlayer("POST", base + "/hospital", [s, order](const Request &r, const QString &, const QStringList &) {
        // The order runs first, so that a refused one leaves the number of wounded untouched.
        // Healing 8 of 46 leaves 38.
        const Reply reply = order(s->hospital, s->healing, r, QString());
        if (reply.Status < 300)
            s->wounded = qMax<qint64>(0, s->wounded - Body(r)["count"].toInteger());
        return reply;
    });

    // Research, troop upgrades, celebrations and the festival: one job at a time each.
    struct Upgrades {
        // Describes one building by its path and by pointers to the members of BuildingState it
        // uses, so a single pair of handlers can serve all four.
        const char *path;
        QJsonArray BuildingState::*options;
        std::optional<Job> BuildingState::*job;
        bool next; // the job's level is one above the option's
    };
    // A further building with one job at a time needs a row here and its two members in
    // BuildingState.
    static const Upgrades upgrades[]
        = { { "/research", &BuildingState::available, &BuildingState::research, false },
              { "/smithy", &BuildingState::smithy, &BuildingState::upgrade, true },
              { "/celebrations", &BuildingState::celebrations, &BuildingState::celebration, false },
              { "/brewery", &BuildingState::brewery, &BuildingState::festival, false } };
    for (const Upgrades &u : upgrades) {
        OnPlayer(
            "GET", base + u.path, [this, s, u](const Request &, const QString &, const QStringList &args) {
                // The research panel names its list "available"; the same test later decides
                // whether "soon" is added.
                const QString list = QLatin1String(u.path) == QLatin1String("/research")
                    ? QStringLiteral("available")
                    : QStringLiteral("options");
                QJsonObject o { { "slot", args.value(1).toInt() }, { "itemId", u.next ? 13 : 0 },
                    { "level", 1 }, { list, (*s).*u.options } };
                // The key is left out entirely while nothing runs, rather than sent as null.
                if (const QJsonValue running = Running((*s).*u.job, Now()); !running.isNull())
                    o["running"] = running;
                // Troops that cannot be researched yet, with what they need. "missing" is the
                // number of levels still lacking: 4 of 5 for the first requirement, while 0 means
                // it is met.
                if (list == QLatin1String("available"))
                    o["soon"] = QJsonArray {
                        QJsonObject { { "troopId", 5 }, { "name", "فارس الرعد" },
                            { "requirements",
                                QJsonArray { QJsonObject { { "itemId", 22 }, { "name", "الأكاديمية" },
                                                 { "level", 5 }, { "missing", 4 } },
                                    QJsonObject { { "itemId", 20 }, { "name", "الإسطبل" }, { "level", 3 },
                                        { "missing", 3 } } } } },
                        QJsonObject { { "troopId", 6 }, { "name", "فارس الجرمان" },
                            { "requirements",
                                QJsonArray { QJsonObject { { "itemId", 22 }, { "name", "الأكاديمية" },
                                    { "level", 1 }, { "missing", 0 } } } } }
                    };
                return Ok(o);
            });
        OnPlayer("POST", base + u.path, [this, s, u](const Request &r, const QString &, const QStringList &) {
            std::optional<Job> &job = (*s).*u.job;
            // Called for its side effect alone: it clears a finished job, so that the test below
            // sees only one still running.
            Running(job, Now());
            if (job)
                return Error(409, "busy", QStringLiteral("العمل جارٍ في هذا المبنى."));
            // The brewery ignores the body and starts option 1.
            const qint64 id
                = QLatin1String(u.path) == QLatin1String("/brewery") ? 1 : Body(r)["id"].toInteger();
            const QJsonObject option = Find((*s).*u.options, "id", id);
            if (option.isEmpty())
                return Error(404, "not_found");
            // A blocked option is refused with its own block text as the error code, for example
            // "needs_building_level" for the large celebration.
            if (!option["block"].toString().isEmpty())
                return Error(400, option["block"].toString());
            // For the smithy the job carries the level being reached: option 1 at level 2 starts a
            // job of level 3 that ends 1800 seconds from now.
            job = Job { id, option["name"].toString(), option["level"].toInteger() + (u.next ? 1 : 0),
                Now() + option["seconds"].toInteger() };
            return NoContent();
        });
    }

    // Demolition: the main building pulls down one level of a centre building at a time.
    OnPlayer("GET", base + "/demolish", [this, s](const Request &, const QString &, const QStringList &args) {
        QJsonArray targets;
        for (const QJsonValue &v : Load("village")["centre"].toArray()) {
            const QJsonObject b = v.toObject();
            // Leaves out empty sites and the building the request is made from, whose slot is the
            // second argument.
            if (b["level"].toInteger() > 0 && b["slot"].toInt() != args.value(1).toInt())
                targets.append(
                    QJsonObject { { "slot", b["slot"] }, { "itemId", b["itemId"] }, { "name", b["name"] },
                        { "level", b["level"] }, { "seconds", 300 * b["level"].toInteger() } });
        }
        QJsonObject main { { "slot", args.value(1).toInt() }, { "level", 5 }, { "targets", targets } };
        // Running may clear the job, so s->demolition is tested after it; a finished demolition
        // yields no "running" entry.
        if (QJsonObject running = Running(s->demolition, Now()).toObject(); s->demolition) {
            running.remove("id");
            // The client cancels by "taskId", so the general "id" is renamed and the slot is
            // added.
            running["taskId"] = s->demolition->id;
            running["slot"] = s->demolition->slot;
            main["running"] = running;
        }
        return Ok(main);
    });
    OnPlayer("POST", base + "/demolish", [this, s](const Request &r, const QString &, const QStringList &) {
        Running(s->demolition, Now());
        if (s->demolition)
            return Error(409, "busy", QStringLiteral("هدم آخر جارٍ."));
        // The body's "id" is the slot of the building to pull down, not its kind.
        const qint64 slot = Body(r)["id"].toInteger();
        const QJsonObject target = Find(Load("village")["centre"].toArray(), "slot", slot);
        if (target.isEmpty())
            return Error(404, "not_found");
        // A new serial number becomes the task id for cancelling. A building of level 4 takes 1200
        // seconds.
        s->demolition = Job { ++s->serial, target["name"].toString(), target["level"].toInteger(),
            Now() + 300 * target["level"].toInteger(), slot };
        return NoContent();
    });
    // Here the second argument is the task id, not a slot. It is compared as text, so anything but
    // the running job's exact number gives 404.
    OnPlayer("POST", "/api/v1/villages/{}/demolish/{}/cancel",
        [s](const Request &, const QString &, const QStringList &args) {
            if (!s->demolition || QString::number(s->demolition->id) != args.value(1))
                return Error(404, "not_found");
            s->demolition.reset();
            return NoContent();
        });
}
