/*
 * Resolves the class and field names of model files to memory. A keyword selects an entry of one
 * table, classes, which ties a prototype object to its copy function and its list of fields.
 * FieldInfo searches that list and answers with a byte offset, a size and a type code;
 * CreateObject places a copy of the prototype in the model pool. A class with a construct function
 * has it run on the prototype at the first creation, before the copy. The virtual defaults serve
 * classes that do not override them, and the TypeName strings let PartLinkMatches check a part's
 * class at run time.
 */
#include "dynamics/parts.h"

#include "dynamics/modelpool.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

// ---------------------------------------------------------------------------------------------
// Virtual operations shared by every class until its force model overrides them

void object::PartInitDefault(dynamicsystem*)
{
    // Bottom row of the part's column-major 4 x 4 matrix: 0 0 0 1 keeps it affine, so that R acts
    // as a plain translation. The four are also schema fields, and a value set that way before
    // Init or Reset is overwritten here.
    xw = yw = zw = 0;
    ww = 1;
}

// An override replaces this call, so a class with its own Init or Reset has to call
// PartInitDefault itself if it needs the matrix row set.
void object::Init(dynamicsystem* d) { PartInitDefault(d); }
void object::Reset(dynamicsystem* d) { PartInitDefault(d); }
void object::Idle() {}
void object::Advance(dynamicsystem*, float) {}

// Each string equals the keyword of its class in the table below. PartLinkMatches compares the
// text, so a spelling changed here would make it refuse links that still ask for the old keyword.
const char* object::TypeName() { return "object"; }
const char* wing::TypeName() { return "wing"; }
const char* wheel::TypeName() { return "wheel"; }
const char* graphic::TypeName() { return "graphic"; }
const char* tip::TypeName() { return "tip"; }
const char* engine::TypeName() { return "engine"; }
const char* propeller::TypeName() { return "propeller"; }
const char* dummy::TypeName() { return "dummy"; }
const char* flap::TypeName() { return "flap"; }
const char* puregraphic::TypeName() { return "puregraphic"; }
const char* fuselage::TypeName() { return "fuselage"; }
const char* rotor::TypeName() { return "rotor"; }
const char* gyro::TypeName() { return "gyro"; }
const char* brake::TypeName() { return "brake"; }
const char* vario::TypeName() { return "vario"; }
const char* harrier::TypeName() { return "harrier"; }

// Applied to the prototype, not to each new wheel: copies made by CreateObject start at -2,
// whereas a wheel constructed directly has the 0 of its member initialiser.
void WheelConstruct(wheel* w) { w->Retract = -2.0f; }
void RotorConstruct(rotor* r) { r->Direction = 0.0f; }

// ---------------------------------------------------------------------------------------------
// Field schema

namespace {

// The index of an entry in its class's array is the number by which the field can be addressed, so
// inserting, removing or reordering entries renumbers those behind it. The size covers the whole
// member, for a char array including the room for its terminator.
struct fieldschema {
    const char* name;
    int32_t kind;
    int32_t offset;
    int32_t size;
};

// The part classes are polymorphic, which makes offsetof conditionally supported; GCC and
// Clang give the plain layout offset for single non-virtual inheritance, which is what we use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#define ZRFIELD(cls, name, member, kind) \
    {name, kind, int32_t(offsetof(cls, member)), int32_t(sizeof(((cls*)nullptr)->member))}
// The member's own identifier becomes the field's name, so renaming a member in the header also
// changes the keyword that model files have to use.
#define ZRF(cls, member, kind) ZRFIELD(cls, #member, member, kind)

// Eleven entries, numbers 0 (Name) to 10 (Type); a class that starts with them has its own fields
// from 11 on. next, mesh and kind are left out, which keeps them out of reach of FieldInfo.
#define ZRBASEFIELDS(cls)                                                                      \
    ZRF(cls, Name, FieldChar), ZRF(cls, X, FieldVector), ZRF(cls, xw, FieldFloat),             \
    ZRF(cls, Y, FieldVector), ZRF(cls, yw, FieldFloat), ZRF(cls, Z, FieldVector),              \
    ZRF(cls, zw, FieldFloat), ZRF(cls, R, FieldVector), ZRF(cls, ww, FieldFloat),              \
    ZRF(cls, M, FieldFloat), ZRF(cls, Type, FieldInt)

// The name is spelled out because ZRF would turn the nested member into "sound.SoundFile". The
// slot pointer has no entry, so it cannot be looked up as a field.
#define ZRSOUNDFIELDS(cls)                                                                     \
    ZRFIELD(cls, "SoundFile", sound.SoundFile, FieldChar),                                     \
    ZRFIELD(cls, "SoundFrequencyBase", sound.SoundFrequencyBase, FieldInt),                    \
    ZRFIELD(cls, "SoundFrequencyShift", sound.SoundFrequencyShift, FieldInt)

#define F(m) ZRF(wing, m, FieldFloat)
// With the base fields at 0 to 10, X0, Y0 and Z0 are 11 to 13, and number 14 is Ca0.
const fieldschema wing_fields[] = {
    ZRBASEFIELDS(wing),
    ZRF(wing, X0, FieldVector), ZRF(wing, Y0, FieldVector), ZRF(wing, Z0, FieldVector),
    F(Ca0), F(Ca1), F(Ca2), F(Ca3), F(Ca4), F(Ca5), F(Ca6),
    F(Cw0), F(Cw1), F(Cw2), F(Cw3), F(Cw4), F(Cw5),
    F(C0), F(C1), F(C2), F(C3),
    F(Cw00), F(Ca00), F(Ccr), F(Ccw), F(Cca),
    ZRF(wing, V, FieldVector), ZRF(wing, Vn, FieldVector),
    F(Density), F(Area),
    ZRF(wing, Rl, FieldVector), ZRF(wing, L, FieldVector), ZRF(wing, D, FieldVector),
    ZRF(wing, Channel, FieldInt), ZRF(wing, ChannelB, FieldInt),
    F(Bl), F(Bd),
    ZRF(wing, Brake, FieldChar), ZRF(wing, Flap, FieldChar),
    F(Edge), F(Slope), F(Loss), F(Factor),
};
#undef F

#define F(m) ZRF(wheel, m, FieldFloat)
const fieldschema wheel_fields[] = {
    ZRBASEFIELDS(wheel),
    ZRF(wheel, S, FieldVector),
    F(Radius), F(Maximum), F(Distance), F(Kz), F(KRoll), F(KSRoll), F(KSlip), F(KSSlip), F(Dz),
    F(C0), F(Retract),
};
#undef F

#define F(m) ZRF(tip, m, FieldFloat)
const fieldschema tip_fields[] = {
    ZRBASEFIELDS(tip),
    F(Max), F(Kc), F(Kd), F(Kz), F(Dz),
};
#undef F

#define F(m) ZRF(engine, m, FieldFloat)
const fieldschema engine_fields[] = {
    ZRBASEFIELDS(engine),
    ZRSOUNDFIELDS(engine),
    F(RPM), F(Min), F(Max), F(Mass), F(Constant),
    ZRF(engine, Channel, FieldInt),
    F(C0), F(C1), F(C2), F(C3), F(Inertia), F(Cm0), F(Cm1), F(Cm2), F(Cm3),
    ZRF(engine, Const, FieldInt),
};
#undef F

#define F(m) ZRF(propeller, m, FieldFloat)
const fieldschema propeller_fields[] = {
    ZRBASEFIELDS(propeller),
    ZRSOUNDFIELDS(propeller),
    ZRF(propeller, Engine, FieldChar),
    ZRF(propeller, Channel, FieldInt),
    F(C0), F(C1), F(C2), F(C3),
    F(Radius), F(Angle), F(Chord), F(Blades), F(Pitch), F(Inertia), F(Trans), F(Max),
    F(Cp0), F(Cp1), F(Ct0), F(Ct1), F(Area), F(Sigma), F(Theta),
};
#undef F

const fieldschema dummy_fields[] = {
    ZRBASEFIELDS(dummy),
    ZRF(dummy, XT, FieldVector), ZRF(dummy, YT, FieldVector), ZRF(dummy, ZT, FieldVector),
    ZRF(dummy, Expo, FieldFloat),
};

#define F(m) ZRF(fuselage, m, FieldFloat)
const fieldschema fuselage_fields[] = {
    ZRBASEFIELDS(fuselage),
    F(Cw), F(Cw0), F(Cw1), F(Cw2), F(Ca), F(Ca0), F(Ca1), F(Area),
};
#undef F

#define F(m) ZRF(rotor, m, FieldFloat)
const fieldschema rotor_fields[] = {
    ZRBASEFIELDS(rotor),
    ZRSOUNDFIELDS(rotor),
    F(Kx), F(Ky), F(Dx), F(Dy),
    ZRF(rotor, Engine, FieldChar), ZRF(rotor, Flap, FieldChar),
    ZRF(rotor, ChannelR, FieldInt), ZRF(rotor, ChannelN, FieldInt), ZRF(rotor, ChannelP, FieldInt),
    F(Radius), F(Angle), F(Chord), F(Blades), F(Sigma), F(Area), F(Trans), F(Inertia),
    F(Vv), F(Thrust),
    F(Cp0), F(Cp1), F(Cp2), F(Cp3), F(Cr0), F(Cr1), F(Cr2), F(Cr3), F(Cn0), F(Cn1), F(Cn2), F(Cn3),
    F(Ct0), F(Ct1), F(Cq0), F(Cq2),
    F(Forward01), F(Forward02), F(Ground01), F(Ground02),
    F(LossR), F(LossN), F(DampingX), F(DampingY), F(Direction),
};
#undef F

const fieldschema gyro_fields[] = {
    ZRBASEFIELDS(gyro),
    ZRF(gyro, Fade, FieldFloat), ZRF(gyro, Angle, FieldFloat), ZRF(gyro, Gain, FieldFloat),
    ZRF(gyro, Channel, FieldInt), ZRF(gyro, Reverse, FieldInt), ZRF(gyro, Lock, FieldInt),
};

const fieldschema brake_fields[] = {
    ZRBASEFIELDS(brake),
    ZRF(brake, Shift, FieldFloat),
};

const fieldschema vario_fields[] = {
    ZRBASEFIELDS(vario),
    ZRSOUNDFIELDS(vario),
};

#define F(m) ZRF(harrier, m, FieldFloat)
// Without the base block the numbering starts lower: Name is 0, ForceMax 1 and SoundFile 2, where
// a vario has SoundFile at 11. Looking up X or R for this class gives FieldNotFound.
const fieldschema harrier_fields[] = {
    ZRF(harrier, Name, FieldChar),
    F(ForceMax),
    ZRSOUNDFIELDS(harrier),
    ZRF(harrier, R0, FieldVector), ZRF(harrier, R1, FieldVector),
    ZRF(harrier, R2, FieldVector), ZRF(harrier, R3, FieldVector),
    F(DiffPitch), F(DiffRoll), F(DiffYaw), F(DampPitch), F(DampRoll), F(DampYaw),
};
#undef F

const fieldschema object_fields[] = {ZRBASEFIELDS(object)};
const fieldschema graphic_fields[] = {ZRBASEFIELDS(graphic)};
const fieldschema flap_fields[] = {ZRBASEFIELDS(flap)};
const fieldschema puregraphic_fields[] = {ZRBASEFIELDS(puregraphic)};

const fieldschema simulation_fields[] = {ZRF(simulation, Dummy, FieldInt)};
// Offsets here count from the start of a separate sound object; for a sound inside a part,
// ZRSOUNDFIELDS gives them from the start of the part.
const fieldschema sound_fields[] = {
    ZRF(sound, SoundFile, FieldChar), ZRF(sound, SoundFrequencyBase, FieldInt),
    ZRF(sound, SoundFrequencyShift, FieldInt),
};

#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------------------------
// Classes and prototypes

simulation simulation_prototype;
object object_prototype;
sound sound_prototype;
wind wind_prototype;
interaction interaction_prototype;
dynamicsystem dynamicsystem_prototype;
wing wing_prototype;
wheel wheel_prototype;
graphic graphic_prototype;
tip tip_prototype;
engine engine_prototype;
propeller propeller_prototype;
dummy dummy_prototype;
flap flap_prototype;
puregraphic puregraphic_prototype;
fuselage fuselage_prototype;
rotor rotor_prototype;
gyro gyro_prototype;
brake brake_prototype;
vario vario_prototype;
harrier harrier_prototype;

// A part comes back as its object base, so that callers may cast the void pointer to object*.
template <class C>
void* clone(void* block, const void* prototype)
{
    // The copy constructor, unlike a byte copy, also sets up the virtual table pointer of a
    // polymorphic class. The block must hold sizeof(C) bytes and be aligned for C.
    C* p = new (block) C(*static_cast<const C*>(prototype));
    if constexpr (std::is_base_of_v<object, C>) return static_cast<object*>(p);
    else return p;
}

// One row of the class table. The prototype and its copy function must belong to the same C, since
// both pass through void pointers; the entry templates guarantee this by taking both from one
// argument.
struct classentry {
    const char* keyword;
    int32_t size;
    void* prototype;
    void* (*copy)(void* block, const void* prototype);
    void (*construct)(void* prototype);   // runs once on the prototype; may be null
    const fieldschema* fields;
    int32_t fieldcount;
    bool ready;
};

// N is deduced from the array, so the field count follows the list when entries are added.
template <class C, size_t N>
classentry entry(const char* keyword, C& prototype, const fieldschema (&fields)[N],
                 void (*construct)(void*) = nullptr)
{
    return {keyword, int32_t(sizeof(C)), &prototype, clone<C>, construct, fields, int32_t(N), false};
}
// For record classes without settable fields: a count of 0 keeps FieldInfo's loop from touching
// the null list, while the class itself can still be looked up and created.
template <class C>
classentry entry(const char* keyword, C& prototype)
{
    return {keyword, int32_t(sizeof(C)), &prototype, clone<C>, nullptr, nullptr, 0, false};
}

// In the order in which every lookup tests them.
classentry classes[] = {
    entry("simulation", simulation_prototype, simulation_fields),
    entry("object", object_prototype, object_fields),
    entry("sound", sound_prototype, sound_fields),
    entry("wind", wind_prototype),
    entry("interaction", interaction_prototype),
    entry("dynamicsystem", dynamicsystem_prototype),
    entry("wing", wing_prototype, wing_fields),
    entry("wheel", wheel_prototype, wheel_fields,
          [](void* p) { WheelConstruct(static_cast<wheel*>(p)); }),
    entry("graphic", graphic_prototype, graphic_fields),
    entry("tip", tip_prototype, tip_fields),
    entry("engine", engine_prototype, engine_fields),
    entry("propeller", propeller_prototype, propeller_fields),
    entry("dummy", dummy_prototype, dummy_fields),
    entry("flap", flap_prototype, flap_fields),
    entry("puregraphic", puregraphic_prototype, puregraphic_fields),
    entry("fuselage", fuselage_prototype, fuselage_fields),
    entry("rotor", rotor_prototype, rotor_fields,
          [](void* p) { RotorConstruct(static_cast<rotor*>(p)); }),
    entry("gyro", gyro_prototype, gyro_fields),
    entry("brake", brake_prototype, brake_fields),
    entry("vario", vario_prototype, vario_fields),
    entry("harrier", harrier_prototype, harrier_fields),
};

// Exact, case-sensitive search; a null and an unknown keyword both give null. The entry is
// returned writable because CreateObject sets its ready flag.
classentry* findclass(const char* keyword)
{
    if (!keyword) return nullptr;
    for (auto& c : classes)
        if (std::strcmp(c.keyword, keyword) == 0) return &c;
    return nullptr;
}

// Indexed by the Field type codes, which start at 1, hence the empty first slot. The longest text,
// "vector", needs 7 bytes with its terminator and fits FieldInfoTypeSize.
const char* const typekeywords[] = {"", "int", "float", "vector", "char"};

}   // namespace

int32_t FieldInfo(const char* classname, char* field, char* type, FieldLocation* location)
{
    classentry* c = findclass(classname);
    if (!c || !field) return FieldNotFound;
    // The class's own keyword is tested before its fields: "wing" asked of class wing empties the
    // text and reports the size of a whole wing. The type buffer is left as it was.
    if (std::strcmp(field, c->keyword) == 0) {
        field[0] = 0;
        if (location) *location = {0, c->size, 0};
        return FieldIsClass;
    }
    for (int32_t i = 0; i < c->fieldcount; i++) {
        const fieldschema& f = c->fields[i];
        // Twelve bytes hold the longest 32-bit number, sign and terminator included. Comparing as
        // text, not parsing, is what rejects forms such as "014".
        char number[12];
        std::snprintf(number, sizeof number, "%d", int(i));
        if (std::strcmp(field, f.name) != 0 && std::strcmp(field, number) != 0) continue;
        // The answer can be longer than the question: number "13" of an engine comes back as
        // "SoundFrequencyShift", 19 characters. The caller's buffer therefore needs its full
        // declared size, however short the input.
        std::snprintf(field, FieldInfoTextSize, "%s", f.name);
        if (type) std::snprintf(type, FieldInfoTypeSize, "%s", typekeywords[f.kind]);
        if (location) *location = {f.offset, f.size, f.kind};
        return FieldIsField;
    }
    return FieldNotFound;
}

void* CreateObject(const char* keyword)
{
    classentry* c = findclass(keyword);
    if (!c) return nullptr;
    // Prepared on first use and before the copy, so that the first object already carries the
    // start values. The flag stays set even when the pool turns out to be full, and a later call
    // goes straight to the allocation.
    if (!c->ready) {
        if (c->construct) c->construct(c->prototype);
        c->ready = true;
    }
    void* block = ModelPoolAlloc(size_t(c->size));
    if (!block) return nullptr;
    return c->copy(block, c->prototype);
}

// A null argument gives false. TypeName is virtual and names the part's actual class, so a part
// with the right name but another class is refused.
bool PartLinkMatches(object* part, const char* name, const char* keyword)
{
    return part && name && keyword && std::strcmp(part->Name, name) == 0 &&
           std::strcmp(part->TypeName(), keyword) == 0;
}
