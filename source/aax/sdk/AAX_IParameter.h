// AAX_IParameter: one host parameter of an instance, as the plug-in holds it in its parameter
// manager: identifier, names, normalised value and default, steps, type, orientation, value texts,
// and the gestures it reports to the host. The plug-in's own changes (SetNormalizedValue, Touch,
// Release) go to the host's automation delegate; the host's changes arrive through
// UpdateNormalizedValue and go nowhere.
//
// Thread-safe: values are atomic and names are guarded, so host threads may read while the message
// thread renames or sets a value. The identifier never changes.
#ifndef AAX_SDK_AAX_IPARAMETER_H
#define AAX_SDK_AAX_IPARAMETER_H

#include <cstdint>
#include <string>

#include "aax/sdk/AAX_IAutomationDelegate.h"
#include "aax/sdk/AAX_Types.h"

class AAX_IParameter {
 public:
  virtual ~AAX_IParameter() = default;

  virtual const std::string& Identifier() const = 0;
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;
  /** Adds a shorter name for small displays. */
  virtual void AddShortenedName(const std::string& name) = 0;
  /** The name when it fits maxLength characters, else the longest shortened name that fits, else
   *  the name cut to maxLength. */
  virtual std::string ShortenedName(int32_t maxLength) const = 0;

  virtual bool Automatable() const = 0;
  /** The number of distinct values the host offers (at least 1); the plug-in caps it where it must. */
  virtual void SetNumberOfSteps(int32_t steps) = 0;
  virtual int32_t GetNumberOfSteps() const = 0;
  virtual void SetType(AAX_EParameterType type) = 0;
  virtual AAX_EParameterType GetType() const = 0;
  virtual void SetOrientation(AAX_EParameterOrientation orientation) = 0;
  virtual AAX_EParameterOrientation GetOrientation() const = 0;

  virtual double GetNormalizedValue() const = 0;
  virtual double GetNormalizedDefaultValue() const = 0;
  /** The plug-in's change: stored (kept in 0..1 by the taper) and posted to the host. */
  virtual void SetNormalizedValue(double normalized) = 0;
  /** The host's change: stored only. */
  virtual void UpdateNormalizedValue(double normalized) = 0;

  /** The text of the current value, or of a given normalised value, at most maxLength characters. */
  virtual std::string GetValueString(int32_t maxLength) const = 0;
  virtual std::string GetValueStringFromNormalized(double normalized, int32_t maxLength) const = 0;
  /** True and the normalised value of a text of the parameter's display. */
  virtual bool GetNormalizedValueFromString(const std::string& text, double* outNormalized) const = 0;

  virtual void Touch() = 0;
  virtual void Release() = 0;

  /** Where the plug-in's changes go; null sends them nowhere. */
  virtual void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) = 0;
};

#endif
