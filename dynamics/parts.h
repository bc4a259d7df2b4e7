// Aircraft part classes, the record classes that share their keywords, the field schema through
// which model files set fields by name or number, and object creation in the model pool.
#pragma once

#include <cstdint>

struct vec3 {
    float x, y, z;
};

struct dynamicsystem;
struct zrmesh;
struct zrsoundslot;
struct AircraftState;
struct propeller;
struct rotor;

// ---------------------------------------------------------------------------------------------
// Part classes. Settable fields carry their file keywords and stand in schema order; run-time
// state of the force models follows them.

// Which force model a part runs, so that the substep calls it directly; every other class
// answers PartKindOther and runs through its virtual Advance.
enum PartKind : int32_t { PartKindOther = 0, PartKindWing, PartKindTip, PartKindFuselage };

struct object {
    char Name[32] = {};
    // Column-major 4 x 4 frame: (X, xw), (Y, yw), (Z, zw), (R, ww).
    vec3 X = {};
    float xw = 0;
    vec3 Y = {};
    float yw = 0;
    vec3 Z = {};
    float zw = 0;
    vec3 R = {};   // origin in body coordinates, metres
    float ww = 0;
    float M = 0;          // kilograms; read from the body dummy only
    int32_t Type = 0;     // 6 body dummy, 2 propeller disc, 10 rotor disc
    object* next = nullptr;
    zrmesh* mesh = nullptr;
    PartKind kind = PartKindOther;

    virtual void Init(dynamicsystem* d);
    virtual void Reset(dynamicsystem* d);
    virtual void Idle();
    virtual void Advance(dynamicsystem* d, float dt);
    virtual const char* TypeName();

    void PartInitDefault(dynamicsystem* d);
};

// The sound of a part; embedded right behind the base fields of the sounding classes.
struct sound {
    zrsoundslot* slot = nullptr;
    char SoundFile[64] = {};
    int32_t SoundFrequencyBase = 0;     // Hz
    int32_t SoundFrequencyShift = 0;    // Hz
};

struct wing : object {
    wing() { kind = PartKindWing; }
    vec3 X0 = {}, Y0 = {}, Z0 = {};
    float Ca0 = 0, Ca1 = 0, Ca2 = 0, Ca3 = 0, Ca4 = 0, Ca5 = 0, Ca6 = 0;
    float Cw0 = 0, Cw1 = 0, Cw2 = 0, Cw3 = 0, Cw4 = 0, Cw5 = 0;
    float C0 = 0, C1 = 0, C2 = 0, C3 = 0;
    float Cw00 = 0, Ca00 = 0, Ccr = 0, Ccw = 0, Cca = 0;
    vec3 V = {}, Vn = {};
    float Density = 0, Area = 0;
    vec3 Rl = {}, L = {}, D = {};
    int32_t Channel = 0, ChannelB = 0;
    float Bl = 0, Bd = 0;
    char Brake[32] = {};
    char Flap[32] = {};
    float Edge = 0, Slope = 0, Loss = 0, Factor = 0;
    // Run time: the deflection fields of the linked flap and brake parts, or null.
    float* flap_link = nullptr;
    float* brake_link = nullptr;
    void Init(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

struct wheel : object {
    vec3 S = {};
    float Radius = 0, Maximum = 0, Distance = 0;
    float Kz = 0, KRoll = 0, KSRoll = 0, KSlip = 0, KSSlip = 0, Dz = 0, C0 = 0;
    float Retract = 0;
    // Run time (body axes unless named world)
    vec3 body_normal = {}, force = {};
    vec3 contact_normal = {};                 // world
    vec3 long_axis = {}, lat_axis = {};
    vec3 contact_velocity = {};
    float long_speed = 0, lat_speed = 0;
    vec3 base_x = {}, base_y = {};
    float normal_force = 0, long_force = 0, lat_force = 0;
    int32_t contact_index = -1;               // -1: the contact table was full
    int32_t friction_state = 0;               // 0 free, 1 rolling, 2 sticking
    vec3 anchor = {}, contact_point = {};     // world
    vec3 stick_offset = {};                   // world, from the contact point to the anchor
    void Init(dynamicsystem* d) override;
    void Reset(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

struct graphic : object {
    const char* TypeName() override;
};

struct tip : object {
    tip() { kind = PartKindTip; }
    float Max = 0, Kc = 0, Kd = 0, Kz = 0, Dz = 0;
    // Run time (body axes unless named world)
    int32_t free = 0;                         // 1 when the tip record had no hit last step
    vec3 force = {}, body_normal = {};
    vec3 previous_point = {}, contact_normal = {}, point = {};   // world
    vec3 tip_velocity = {};
    int32_t sweep_index = -1, contact_index = -1;   // -1: the contact table was full
    void Init(dynamicsystem* d) override;
    void Reset(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

struct engine : object {
    struct sound sound;
    float RPM = 0, Min = 0, Max = 0, Mass = 0, Constant = 0;
    int32_t Channel = 0;
    float C0 = 0, C1 = 0, C2 = 0, C3 = 0;
    float Inertia = 0;
    float Cm0 = 0, Cm1 = 0, Cm2 = 0, Cm3 = 0;
    int32_t Const = 0;
    // Run time
    float speed = 0;                          // rad/s
    float torque = 0;                         // net torque of the last throttled step
    propeller* propeller_link = nullptr;
    rotor* rotor_link = nullptr;
    void Init(dynamicsystem* d) override;
    void Reset(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

struct propeller : object {
    struct sound sound;
    char Engine[32] = {};
    int32_t Channel = 0;
    float C0 = 0, C1 = 0, C2 = 0, C3 = 0;
    float Radius = 0, Angle = 0, Chord = 0, Blades = 0, Pitch = 0, Inertia = 0, Trans = 0, Max = 0;
    float Cp0 = 0, Cp1 = 0, Ct0 = 0, Ct1 = 0;
    float Area = 0, Sigma = 0, Theta = 0;
    // Run time
    vec3 force = {};                          // thrust of the last step, body axes
    float ct = 0, cp = 0;
    float* speed_link = nullptr;              // the engine's speed
    float disc_alpha = 0;                     // blur disc opacity, 0..1
    float inflow = 0;                         // filtered induced velocity, m/s
    float speed = 0;                          // rad/s
    float torque = 0;                         // load on the engine
    float thrust_value = 0;                   // N
    void Init(dynamicsystem* d) override;
    void Reset(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

struct dummy : object {
    vec3 XT = {}, YT = {}, ZT = {};   // rows of the inverse inertia tensor
    float Expo = 0;                   // stick exponent
    const char* TypeName() override;
};

struct flap : object {
    float deflection = 0;          // written by a wing or rotor; 0.4 x deflection is the turn, radians
    vec3 base_x = {}, base_y = {}; // X and Y as the file gave them
    void Init(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

struct puregraphic : object {
    const char* TypeName() override;
};

struct fuselage : object {
    fuselage() { kind = PartKindFuselage; }
    float Cw = 0, Cw0 = 0, Cw1 = 0, Cw2 = 0;
    float Ca = 0, Ca0 = 0, Ca1 = 0;
    float Area = 0;
    // Run time: air velocity at R, its unit vector, lift and drag of the last step (body axes).
    vec3 V = {}, Vn = {}, lift = {}, drag = {};
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

struct rotor : object {
    struct sound sound;
    float Kx = 0, Ky = 0, Dx = 0, Dy = 0;
    char Engine[32] = {};
    char Flap[32] = {};
    int32_t ChannelR = 0, ChannelN = 0, ChannelP = 0;
    float Radius = 0, Angle = 0, Chord = 0, Blades = 0, Sigma = 0, Area = 0, Trans = 0, Inertia = 0;
    float Vv = 0, Thrust = 0;
    float Cp0 = 0, Cp1 = 0, Cp2 = 0, Cp3 = 0;
    float Cr0 = 0, Cr1 = 0, Cr2 = 0, Cr3 = 0;
    float Cn0 = 0, Cn1 = 0, Cn2 = 0, Cn3 = 0;
    float Ct0 = 0, Ct1 = 0, Cq0 = 0, Cq2 = 0;
    float Forward01 = 0, Forward02 = 0, Ground01 = 0, Ground02 = 0;
    float LossR = 0, LossN = 0, DampingX = 0, DampingY = 0;
    float Direction = 0;
    // Run time
    vec3 base_x = {}, base_y = {};
    vec3 disc_normal = {};                    // world
    vec3 body_disc_normal = {};
    float tilt_x = 0, tilt_y = 0;
    float tilt_rate_x = 0, tilt_rate_y = 0;   // 1/s
    float speed = 0;                          // rad/s
    float torque = 0;                         // load on the engine
    float* speed_link = nullptr;
    float* flap_link = nullptr;
    vec3 hub_moment = {}, thrust_vector = {};
    float ct = 0, cq = 0;
    float disc_alpha = 0;                     // blur disc opacity, 0..0.5
    void Init(dynamicsystem* d) override;
    void Reset(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

struct gyro : object {
    float Fade = 0, Angle = 0, Gain = 0;
    int32_t Channel = 0, Reverse = 0, Lock = 0;
    void Reset(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

struct brake : object {
    float Shift = 0;
    float deflection = 0;   // spoiler value written by a wing: 0, or -1 to -0.2
    float base_z = 0;       // z of R as the file gave it, metres
    void Init(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

struct vario : object {
    struct sound sound;
    // Run time
    float energy_height = 0, last_energy_height = 0;   // m
    float climb_rate = 0;
    void Init(dynamicsystem* d) override;
    void Reset(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

// Of the base fields only Name is settable; ForceMax is numbered before the sound fields but
// lies behind them.
struct harrier : object {
    struct sound sound;
    float ForceMax = 0;
    vec3 R0 = {}, R1 = {}, R2 = {}, R3 = {};
    float DiffPitch = 0, DiffRoll = 0, DiffYaw = 0;
    float DampPitch = 0, DampRoll = 0, DampYaw = 0;
    // Run time
    float throttle = 0;                       // 0..1
    float nozzle_angle = 0;                   // rad
    void Init(dynamicsystem* d) override;
    void Reset(dynamicsystem* d) override;
    void Advance(dynamicsystem* d, float dt) override;
    const char* TypeName() override;
};

void WheelConstruct(wheel* w);
void RotorConstruct(rotor* r);

// ---------------------------------------------------------------------------------------------
// Record classes: no virtual operations; only simulation has a settable field.

struct simulation {
    dynamicsystem* current = nullptr;
    int32_t Dummy = 0;
};

struct wind {
    float direction = 0;        // radians: where the wind comes from
    float speed = 0;            // m/s
    vec3 wind_vector = {};
    vec3 ground_parallel = {};
    vec3 wind_term = {};
};

struct ContactRecord {
    int32_t hits = 0;
    vec3 point_a = {}, point_b = {};
    vec3 bump_gradient = {};
    vec3 hit_normal[2] = {};
    float hit_depth[2] = {};
    int32_t hit_surface[2] = {};    // bit 2: special surface such as water
    ContactRecord* next = nullptr;
    // A sweep: point_b is where point_a was a substep before, so each end lies on the ground
    // under it, bumps included.
    bool sweep = false;
};

enum { InteractionContacts = 64, BumpGridSize = 11 };

struct interaction {
    ContactRecord contacts[InteractionContacts];
    int32_t in_use[InteractionContacts] = {};
    ContactRecord* contact_list = nullptr;
    float BumpGrid[BumpGridSize][BumpGridSize] = {};   // centimetres
};

struct dynamicsystem {
    vec3 position = {};
    vec3 previous_position = {};
    float world_to_body[16] = {};
    float body_to_world[16] = {};
    vec3 velocity = {};
    vec3 body_velocity = {};
    vec3 angular_velocity = {};
    vec3 body_angular_velocity = {};
    vec3 acceleration = {};
    vec3 world_force = {};
    vec3 world_torque = {};
    vec3 body_torque = {};
    float inertia[16] = {};
    float inverse_inertia[16] = {};
    vec3 body_force = {};
    vec3 angular_acceleration = {};
    float mass = 0;
    float density = 0;
    vec3 forward = {}, side = {}, up = {};
    vec3 air_velocity = {};
    vec3 body_air_velocity = {};
    float expo = 0;
    vec3 smoothed_ground_normal = {};
    float height_above_ground = 0;
    vec3 slipstream = {};
    int32_t state = 0;      // 2 flying, 4 on a wheel, bit 0 crashed, bit 3 on water
    interaction contact_table;
    AircraftState* aircraft_state = nullptr;
    object* parts = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Field schema and creation

enum {
    FieldNotFound = 0,
    FieldIsClass = 1,
    FieldIsField = 2,
};
enum { FieldInt = 1, FieldFloat = 2, FieldVector = 3, FieldChar = 4 };
// Callers' text buffers: a field text of FieldInfoTextSize bytes, a type text of FieldInfoTypeSize.
enum { FieldInfoTextSize = 32, FieldInfoTypeSize = 8 };

struct FieldLocation {
    int32_t offset;   // bytes from the object's start; 0 for a class answer
    int32_t size;     // bytes of the field; the instance size for a class answer
    int32_t kind;     // Field* type code; 0 for a class answer
};

// Looks up a field of a class by name or decimal number ("14", not "014"), or the class itself.
// FieldIsClass empties field; FieldIsField writes the field's canonical name into field and its
// type keyword ("int", "float", "vector", "char") into type. FieldNotFound changes nothing.
int32_t FieldInfo(const char* classname, char* field, char* type, FieldLocation* location);

// A copy of the class's prototype in the ModelPool; null for an unknown keyword or a full pool.
// A part class's object is handed out as its object base: cast the result to object*.
void* CreateObject(const char* keyword);

// Channel numbers come from model files: a number outside the 32 channels reads 0.
enum { ControlChannelCount = 32 };
inline float ChannelValue(const float* channels, int32_t channel)
{
    if (!channels || channel < 0 || channel >= ControlChannelCount) return 0;
    return channels[channel];
}

// Parts link to each other by name; a link is made only to a part of the class that the link
// expects, since the linking part writes into fields only that class has.
bool PartLinkMatches(object* part, const char* name, const char* keyword);
