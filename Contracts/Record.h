/*
 * Turns one macro line per struct into a compile-time tuple that pairs each member pointer with
 * its JSON name, so generic code can walk a record without knowing its type. KV_RECORD expands its
 * field names through KV_FOR_EACH into KvMakeField calls and wraps them in a KvFieldsOf overload
 * chosen by the record's pointer type. The WireRecord concept detects that overload. KvBoundsOf
 * follows the same pattern for list limits, written by hand only where a record needs them.
 */
#pragma once

// Wire records declare their fields once, as a list that drives the generic JSON reader
// and writer:
//
//     struct PingResponse { qint64 ServerTime = 0; };
//     KV_RECORD(PingResponse, ServerTime)
//
// The JSON member name is the field name with its first letter lower-cased.

#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>

// A JSON value that is read but never looked at (replies of untyped operations).
struct JsonValue {
    // The raw value stays as it came, with no field list to match it against; before a read it is
    // a JSON null.
    QJsonValue Value;
};

// N counts the literal's terminating NUL, so "ServerTime" gives N = 11 for 10 letters. The text is
// stored in the object because a changed first letter rules out pointing at the literal itself.
template <std::size_t N> struct KvJsonName {
    char text[N] {};
    constexpr KvJsonName(const char (&name)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = name[i];
        // Only a leading ASCII capital changes: 'S' is 83, and 83 - 65 + 97 = 115 is 's', so
        // "ServerTime" becomes "serverTime". Later capitals stay, which makes "TribeId" "tribeId".
        if (text[0] >= 'A' && text[0] <= 'Z')
            text[0] = char(text[0] - 'A' + 'a');
    }
    // Leaves out the NUL by using N - 1. The view points into this object, so whoever calls it
    // must keep the KvJsonName, or the tuple that holds it, alive as long as the view is used.
    QLatin1StringView View() const { return QLatin1StringView(text, qsizetype(N - 1)); }
};

// Member keeps the exact field type, so generic code can choose by overload or template how to
// read a qint64, a QString, a list or an optional. Each field is a type of its own, which is why a
// record's fields sit in a tuple and not in an array.
template <class Record, class Member, std::size_t N> struct KvField {
    Member Record::*member;
    KvJsonName<N> name;
};

// Deduces the record, the member type and the name length from its two arguments, so the macro
// needs to pass only a member pointer and a string literal.
template <class Record, class Member, std::size_t N>
constexpr auto KvMakeField(Member Record::*member, const char (&name)[N])
{
    return KvField<Record, Member, N> { member, KvJsonName<N>(name) };
}

// The most entries a record's list member keeps: the readers take the first `most` and pass
// over the rest without building them, with one log line naming `what`. A record declares its
// bounds next to its fields:
//
//     inline constexpr auto KvBoundsOf(Village *)
//     {
//         return std::tuple { KvBound(&Village::Troops, 100, "troops") };
//     }
template <class Record, class Item> struct KvBound {
    // Only a plain QList member fits this parameter; a std::optional of a QList does not match and
    // fails to compile. Record and Item are deduced from the member pointer, so a bound can be
    // written without template arguments.
    constexpr KvBound(QList<Item> Record::*list, qsizetype n, const char *name)
        : member(list)
        , most(n)
        , what(name)
    {
    }
    QList<Item> Record::*member;
    qsizetype most;
    // Only the pointer is kept, so pass a string literal or other text that outlives the bound.
    const char *what;
};

// True when a KvFieldsOf overload accepts a T pointer. For a record in a namespace the overload is
// found through the argument's type, so KV_RECORD belongs in the same namespace, directly after
// the struct and before any template tests the type. A struct derived publicly from a record also
// passes through its base, but then lists only the base's fields.
template <class T>
concept WireRecord = requires(T *p)
{
    KvFieldsOf(p);
};

// Forces one more scan of its argument. Preprocessors that pass __VA_ARGS__ on as a single
// argument, as MSVC's traditional one does, then split it at the commas again.
#define KV_EXPAND(x) x
#define KV_FE_1(M, T, x) M(T, x)
// Each step applies M to the first name and hands the rest to the macro one lower, down to
// KV_FE_1. The steps need separate names because a macro is not expanded again inside its own
// expansion. For the names Id, Name this yields M(T, Id) M(T, Name), with no separator added.
#define KV_FE_2(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_1(M, T, __VA_ARGS__))
#define KV_FE_3(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_2(M, T, __VA_ARGS__))
#define KV_FE_4(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_3(M, T, __VA_ARGS__))
#define KV_FE_5(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_4(M, T, __VA_ARGS__))
#define KV_FE_6(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_5(M, T, __VA_ARGS__))
#define KV_FE_7(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_6(M, T, __VA_ARGS__))
#define KV_FE_8(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_7(M, T, __VA_ARGS__))
#define KV_FE_9(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_8(M, T, __VA_ARGS__))
#define KV_FE_10(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_9(M, T, __VA_ARGS__))
#define KV_FE_11(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_10(M, T, __VA_ARGS__))
#define KV_FE_12(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_11(M, T, __VA_ARGS__))
#define KV_FE_13(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_12(M, T, __VA_ARGS__))
#define KV_FE_14(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_13(M, T, __VA_ARGS__))
#define KV_FE_15(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_14(M, T, __VA_ARGS__))
#define KV_FE_16(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_15(M, T, __VA_ARGS__))
#define KV_FE_17(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_16(M, T, __VA_ARGS__))
#define KV_FE_18(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_17(M, T, __VA_ARGS__))
#define KV_FE_19(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_18(M, T, __VA_ARGS__))
#define KV_FE_20(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_19(M, T, __VA_ARGS__))
#define KV_FE_21(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_20(M, T, __VA_ARGS__))
#define KV_FE_22(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_21(M, T, __VA_ARGS__))
#define KV_FE_23(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_22(M, T, __VA_ARGS__))
#define KV_FE_24(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_23(M, T, __VA_ARGS__))
#define KV_FE_25(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_24(M, T, __VA_ARGS__))
#define KV_FE_26(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_25(M, T, __VA_ARGS__))
#define KV_FE_27(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_26(M, T, __VA_ARGS__))
#define KV_FE_28(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_27(M, T, __VA_ARGS__))
#define KV_FE_29(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_28(M, T, __VA_ARGS__))
#define KV_FE_30(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_29(M, T, __VA_ARGS__))
#define KV_FE_31(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_30(M, T, __VA_ARGS__))
#define KV_FE_32(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_31(M, T, __VA_ARGS__))
#define KV_FE_33(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_32(M, T, __VA_ARGS__))
#define KV_FE_34(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_33(M, T, __VA_ARGS__))
#define KV_FE_35(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_34(M, T, __VA_ARGS__))
#define KV_FE_36(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_35(M, T, __VA_ARGS__))
#define KV_FE_37(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_36(M, T, __VA_ARGS__))
#define KV_FE_38(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_37(M, T, __VA_ARGS__))
#define KV_FE_39(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_38(M, T, __VA_ARGS__))
#define KV_FE_40(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_39(M, T, __VA_ARGS__))
#define KV_FE_41(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_40(M, T, __VA_ARGS__))
#define KV_FE_42(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_41(M, T, __VA_ARGS__))
#define KV_FE_43(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_42(M, T, __VA_ARGS__))
#define KV_FE_44(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_43(M, T, __VA_ARGS__))
#define KV_FE_45(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_44(M, T, __VA_ARGS__))
#define KV_FE_46(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_45(M, T, __VA_ARGS__))
#define KV_FE_47(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_46(M, T, __VA_ARGS__))
#define KV_FE_48(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_47(M, T, __VA_ARGS__))
#define KV_FE_49(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_48(M, T, __VA_ARGS__))
#define KV_FE_50(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_49(M, T, __VA_ARGS__))
#define KV_FE_51(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_50(M, T, __VA_ARGS__))
#define KV_FE_52(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_51(M, T, __VA_ARGS__))
#define KV_FE_53(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_52(M, T, __VA_ARGS__))
#define KV_FE_54(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_53(M, T, __VA_ARGS__))
#define KV_FE_55(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_54(M, T, __VA_ARGS__))
#define KV_FE_56(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_55(M, T, __VA_ARGS__))
#define KV_FE_57(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_56(M, T, __VA_ARGS__))
#define KV_FE_58(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_57(M, T, __VA_ARGS__))
#define KV_FE_59(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_58(M, T, __VA_ARGS__))
#define KV_FE_60(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_59(M, T, __VA_ARGS__))
#define KV_FE_61(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_60(M, T, __VA_ARGS__))
#define KV_FE_62(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_61(M, T, __VA_ARGS__))
#define KV_FE_63(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_62(M, T, __VA_ARGS__))
#define KV_FE_64(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_63(M, T, __VA_ARGS__))
#define KV_FE_65(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_64(M, T, __VA_ARGS__))
#define KV_FE_66(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_65(M, T, __VA_ARGS__))
#define KV_FE_67(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_66(M, T, __VA_ARGS__))
#define KV_FE_68(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_67(M, T, __VA_ARGS__))
#define KV_FE_69(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_68(M, T, __VA_ARGS__))
#define KV_FE_70(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_69(M, T, __VA_ARGS__))
#define KV_FE_71(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_70(M, T, __VA_ARGS__))
#define KV_FE_72(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_71(M, T, __VA_ARGS__))
#define KV_FE_73(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_72(M, T, __VA_ARGS__))
#define KV_FE_74(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_73(M, T, __VA_ARGS__))
#define KV_FE_75(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_74(M, T, __VA_ARGS__))
#define KV_FE_76(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_75(M, T, __VA_ARGS__))
#define KV_FE_77(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_76(M, T, __VA_ARGS__))
#define KV_FE_78(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_77(M, T, __VA_ARGS__))
#define KV_FE_79(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_78(M, T, __VA_ARGS__))
#define KV_FE_80(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_79(M, T, __VA_ARGS__))
#define KV_FE_81(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_80(M, T, __VA_ARGS__))
#define KV_FE_82(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_81(M, T, __VA_ARGS__))
#define KV_FE_83(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_82(M, T, __VA_ARGS__))
#define KV_FE_84(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_83(M, T, __VA_ARGS__))
#define KV_FE_85(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_84(M, T, __VA_ARGS__))
#define KV_FE_86(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_85(M, T, __VA_ARGS__))
#define KV_FE_87(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_86(M, T, __VA_ARGS__))
#define KV_FE_88(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_87(M, T, __VA_ARGS__))
#define KV_FE_89(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_88(M, T, __VA_ARGS__))
#define KV_FE_90(M, T, x, ...) M(T, x) KV_EXPAND(KV_FE_89(M, T, __VA_ARGS__))
// Returns its 91st argument and drops the rest, which lets the number of names placed in front
// decide which macro comes out.
#define KV_GET_FE(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
    _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40, _41, \
    _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, _59, _60, _61, _62, \
    _63, _64, _65, _66, _67, _68, _69, _70, _71, _72, _73, _74, _75, _76, _77, _78, _79, _80, _81, _82, _83, \
    _84, _85, _86, _87, _88, _89, _90, NAME, ...)                                                            \
    NAME
// Puts the field names before the macros listed from KV_FE_90 down to KV_FE_1, so n names push
// KV_FE_n into the 91st place: with two names, that is the 89th macro, KV_FE_2. The list must stay
// complete and descending. The limit is 90 names; raising it takes a new KV_FE macro, one more
// parameter in KV_GET_FE and a new first entry here.
#define KV_FOR_EACH(M, T, ...)                                                                               \
    KV_EXPAND(KV_GET_FE(__VA_ARGS__, KV_FE_90, KV_FE_89, KV_FE_88, KV_FE_87, KV_FE_86, KV_FE_85, KV_FE_84,   \
        KV_FE_83, KV_FE_82, KV_FE_81, KV_FE_80, KV_FE_79, KV_FE_78, KV_FE_77, KV_FE_76, KV_FE_75, KV_FE_74,  \
        KV_FE_73, KV_FE_72, KV_FE_71, KV_FE_70, KV_FE_69, KV_FE_68, KV_FE_67, KV_FE_66, KV_FE_65, KV_FE_64,  \
        KV_FE_63, KV_FE_62, KV_FE_61, KV_FE_60, KV_FE_59, KV_FE_58, KV_FE_57, KV_FE_56, KV_FE_55, KV_FE_54,  \
        KV_FE_53, KV_FE_52, KV_FE_51, KV_FE_50, KV_FE_49, KV_FE_48, KV_FE_47, KV_FE_46, KV_FE_45, KV_FE_44,  \
        KV_FE_43, KV_FE_42, KV_FE_41, KV_FE_40, KV_FE_39, KV_FE_38, KV_FE_37, KV_FE_36, KV_FE_35, KV_FE_34,  \
        KV_FE_33, KV_FE_32, KV_FE_31, KV_FE_30, KV_FE_29, KV_FE_28, KV_FE_27, KV_FE_26, KV_FE_25, KV_FE_24,  \
        KV_FE_23, KV_FE_22, KV_FE_21, KV_FE_20, KV_FE_19, KV_FE_18, KV_FE_17, KV_FE_16, KV_FE_15, KV_FE_14,  \
        KV_FE_13, KV_FE_12, KV_FE_11, KV_FE_10, KV_FE_9, KV_FE_8, KV_FE_7, KV_FE_6, KV_FE_5, KV_FE_4,        \
        KV_FE_3, KV_FE_2, KV_FE_1)(M, T, __VA_ARGS__))

// The trailing comma separates the entries, since KV_FOR_EACH adds none; the one after the last
// entry is allowed inside the braces of the tuple. #m supplies the field's spelling, so renaming a
// C++ field also renames its JSON member.
#define KV_FIELD_ENTRY(T, m) KvMakeField(&T::m, #m),
#ifdef Q_MOC_RUN
// moc's preprocessor cannot expand the field list; it needs none of it.
#define KV_RECORD(...)
#else
// The parameter is unnamed and never read, so a null T pointer is enough to select the overload.
// The struct must be complete here, because the entries take pointers to its members. A field left
// out of the list still compiles but does not appear in the tuple, and the tuple follows the order
// of the list, not that of the struct.
#define KV_RECORD(T, ...)                                                                                    \
    inline constexpr auto KvFieldsOf(T *)                                                                    \
    {                                                                                                        \
        return std::tuple { KV_FOR_EACH(KV_FIELD_ENTRY, T, __VA_ARGS__) };                                   \
    }
#endif
