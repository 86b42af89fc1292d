// AAX_CParameter<T>: a host parameter whose real values of type T map onto the host's 0..1 through
// a taper, and whose texts come from a number display. The instance of this layer is
// AAX_CParameter<float> with AAX_CLinearTaper<float>(0, 1) and AAX_CNumberDisplay<float>(3).
//
//   auto* p = new AAX_CParameter<float>("Gain", "Gain", 0.5f, AAX_CLinearTaper<float>(0.0f, 1.0f),
//                                       AAX_CNumberDisplay<float>(3), true);
//   p->SetNumberOfSteps(128);
//   parameterManager.AddParameter(p);   // the manager owns it
//
// Thread-safety as AAX_IParameter says.
#ifndef AAX_SDK_AAX_CPARAMETER_H
#define AAX_SDK_AAX_CPARAMETER_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "aax/sdk/AAX_CLinearTaper.h"
#include "aax/sdk/AAX_CNumberDisplay.h"
#include "aax/sdk/AAX_IParameter.h"

template <typename T>
class AAX_CParameter : public AAX_IParameter {
 public:
  /** defaultValue is a real value; the value starts at it. */
  AAX_CParameter(const std::string& identifier, const std::string& name, T defaultValue,
                 const AAX_CLinearTaper<T>& taper, const AAX_CNumberDisplay<T>& display, bool automatable);
  AAX_CParameter(const AAX_CParameter&) = delete;
  AAX_CParameter& operator=(const AAX_CParameter&) = delete;

  /** The plug-in's change in real units (as SetNormalizedValue). */
  void SetValueWithFloat(T value);
  T GetValueAsFloat() const;
  const AAX_CLinearTaper<T>& Taper() const { return mTaper; }

  const std::string& Identifier() const override { return mIdentifier; }
  std::string Name() const override;
  void SetName(const std::string& name) override;
  void AddShortenedName(const std::string& name) override;
  std::string ShortenedName(int32_t maxLength) const override;

  bool Automatable() const override { return mAutomatable; }
  void SetNumberOfSteps(int32_t steps) override { mSteps.store(steps < 1 ? 1 : steps); }
  int32_t GetNumberOfSteps() const override { return mSteps.load(); }
  void SetType(AAX_EParameterType type) override { mType.store(type); }
  AAX_EParameterType GetType() const override { return mType.load(); }
  void SetOrientation(AAX_EParameterOrientation orientation) override { mOrientation.store(orientation); }
  AAX_EParameterOrientation GetOrientation() const override { return mOrientation.load(); }

  double GetNormalizedValue() const override { return mNormalized.load(); }
  double GetNormalizedDefaultValue() const override { return mNormalizedDefault; }
  void SetNormalizedValue(double normalized) override;
  void UpdateNormalizedValue(double normalized) override;

  std::string GetValueString(int32_t maxLength) const override;
  std::string GetValueStringFromNormalized(double normalized, int32_t maxLength) const override;
  bool GetNormalizedValueFromString(const std::string& text, double* outNormalized) const override;

  void Touch() override;
  void Release() override;
  void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) override { mDelegate.store(delegate); }

 private:
  /** The taper's normalised value of a normalised input (constrained to 0..1 through it). */
  double Constrained(double normalized) const { return mTaper.RealToNormalized(mTaper.NormalizedToReal(normalized)); }

  const std::string mIdentifier;
  const AAX_CLinearTaper<T> mTaper;
  const AAX_CNumberDisplay<T> mDisplay;
  const bool mAutomatable;
  const double mNormalizedDefault;

  mutable std::mutex mNamesLock;  // guards mName and mShortenedNames
  std::string mName;
  std::vector<std::string> mShortenedNames;

  std::atomic<double> mNormalized;
  std::atomic<int32_t> mSteps{128};
  std::atomic<AAX_EParameterType> mType{AAX_eParameterType_Continuous};
  std::atomic<AAX_EParameterOrientation> mOrientation{AAX_eParameterOrientation_Default};
  std::atomic<AAX_IAutomationDelegate*> mDelegate{nullptr};
};

extern template class AAX_CParameter<float>;

#endif
