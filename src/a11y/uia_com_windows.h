/*
 * Fixes the binary contract through which UI Automation calls the window's provider; it holds
 * constants and pure virtual interfaces, with no behaviour of its own. A caller moves from one
 * interface to another through QueryInterface with the GUIDs, then asks the simple interface for
 * properties and patterns by number. The fragment interfaces link the elements into a tree that
 * can be walked, hit-tested and searched for the focus. Since callers are already compiled against
 * these layouts, a changed number, signature or method order still builds here but breaks at run
 * time.
 */
#pragma once
// The few UI Automation provider interfaces and numbers the window's provider needs, written
// from their published descriptions: the compiler's own headers declare only some of them.
// Each interface keeps the published order of its methods, which is what a caller relies on.
#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

// COM interfaces have no virtual destructor: an object is destroyed by its own Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace trellic::uia {

// QueryInterface compares all 128 bits, so one wrong digit makes an interface look unsupported
// rather than raise an error.
inline constexpr GUID iidSimple = {
    0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};
inline constexpr GUID iidFragment = {
    0xf7063da8, 0x8359, 0x439c, {0x92, 0x97, 0xbb, 0xc5, 0x29, 0x9a, 0x7d, 0x87}};
inline constexpr GUID iidFragmentRoot = {
    0x620ce2a5, 0xab8f, 0x40a9, {0x86, 0xcb, 0xde, 0x3c, 0x75, 0x59, 0x9b, 0x58}};
inline constexpr GUID iidInvoke = {
    0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};
inline constexpr GUID iidToggle = {
    0x56d00bd0, 0xc4f4, 0x433c, {0xa8, 0x36, 0x1a, 0x52, 0xa5, 0x7e, 0x08, 0x92}};
inline constexpr GUID iidRangeValue = {
    0x36dc7aef, 0x33e6, 0x4691, {0xaf, 0xe1, 0x2b, 0xe7, 0x27, 0x4b, 0x3d, 0x33}};

// ProviderOptions
inline constexpr int serverSideProvider = 0x2;

// Values count up from 0, so nextSibling is 1 and lastChild is 4; inserting or reordering names
// would change what a caller's number selects.
enum navigateDirection : int { parentOf = 0, nextSibling, previousSibling, firstChild, lastChild };
enum toggleState : int { toggleOff = 0, toggleOn = 1 };
enum structureChange : int { childAdded = 0, childRemoved, childrenInvalidated };

// Goes first in a runtime id array, and UI Automation puts the host window's own id in its place;
// the numbers after it must tell the window's elements apart.
inline constexpr int appendRuntimeId = 3;
// Compared with the lParam of WM_GETOBJECT as a signed 32-bit LONG: -25 has the bits 0xFFFFFFE7,
// which a wider unsigned comparison would miss.
inline constexpr LONG rootObjectId = -25;

// Property identifiers
inline constexpr int propRuntimeId = 30000;
inline constexpr int propControlType = 30003;
inline constexpr int propName = 30005;
inline constexpr int propHasKeyboardFocus = 30008;
inline constexpr int propIsKeyboardFocusable = 30009;
inline constexpr int propIsEnabled = 30010;
inline constexpr int propAutomationId = 30011;
inline constexpr int propHelpText = 30013;
inline constexpr int propIsOffscreen = 30022;
inline constexpr int propFrameworkId = 30024;
inline constexpr int propLiveSetting = 30135;
// A value for propLiveSetting, not an identifier like its neighbours.
inline constexpr int livePolite = 1;

// Control pattern identifiers
inline constexpr int patternInvoke = 10000;
inline constexpr int patternRangeValue = 10003;
inline constexpr int patternToggle = 10015;

// Event identifiers
inline constexpr int eventStructureChanged = 20002;
inline constexpr int eventFocusChanged = 20005;
inline constexpr int eventLiveRegionChanged = 20024;

// Control type identifiers
inline constexpr int typeButton = 50000;
inline constexpr int typeCheckBox = 50002;
inline constexpr int typeListItem = 50007;
inline constexpr int typeProgressBar = 50012;
inline constexpr int typeTabItem = 50019;
inline constexpr int typeText = 50020;
inline constexpr int typeWindow = 50032;
inline constexpr int typePane = 50033;

// UIA_E_ELEMENTNOTENABLED, UIA_E_ELEMENTNOTAVAILABLE
inline constexpr HRESULT notEnabled = static_cast<HRESULT>(0x80040200);
// The top bit marks failure, so the cast yields a negative HRESULT and FAILED() holds for it.
inline constexpr HRESULT notAvailable = static_cast<HRESULT>(0x80040201);

// Sizes, not corners: an element from x 10 to x 110 has left 10 and width 100.
struct uiaRect {
  double left, top, width, height;
};

// Declared ahead because the fragment interface names its root before the root is defined.
struct IRawElementProviderFragmentRoot;

// Each interface derives from IUnknown separately, so an object implementing several has several
// IUnknown bases, and a cast to IUnknown must go through a chosen one.
struct IRawElementProviderSimple : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_ProviderOptions(int* options) = 0;
  // An interface handed out through `out` carries a reference that the caller releases.
  virtual HRESULT STDMETHODCALLTYPE GetPatternProvider(int pattern, IUnknown** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyValue(int property, VARIANT* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) = 0;
};

struct IRawElementProviderFragment : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Navigate(int direction, IRawElementProviderFragment** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BoundingRectangle(uiaRect* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) = 0;
};

// Does not inherit the fragment methods, so a root element has to implement both interfaces.
struct IRawElementProviderFragmentRoot : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                             IRawElementProviderFragment** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) = 0;
};

struct IInvokeProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

struct IToggleProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ToggleState(int* out) = 0;
};

struct IRangeValueProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue(double value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(double* out) = 0;
  // BOOL is a four-byte int, so an implementation must write all of it, not a one-byte bool.
  virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Maximum(double* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Minimum(double* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LargeChange(double* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SmallChange(double* out) = 0;
};

}  // namespace trellic::uia

#pragma GCC diagnostic pop
