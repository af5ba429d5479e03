// The handlers of the features manager's commands that carry their own checks, messages and
// geometry (Delete, Select All, Select Like Lines, Intersect, Divide, Corner, Tangent, Contour,
// Properties, Prior and Next Line, Statistics, Centre of Gravity, Model Bends, View 3D) and
// those that open a later subsystem's window through the feature services
// (app/feature_services.h). Each runs on the main thread inside CZOVFeaturesManager::Run on
// the features manager's editor and the works object's job.
#pragma once

#include <cstdint>

#include "app/features_manager.h"

inline constexpr const char* kDivideTooSmallMessage =
    "This item cannot be divided into such small sections.\nPlease reduce the quantity of divisions.";
inline constexpr const char* kTextCannotBeDividedMessage = "Text cannot be divided into parts.";
inline constexpr const char* kSelectOnlyOneLineMessage = "Please select only one line to perform this operation.";
inline constexpr const char* kZeroFilletRadiusMessage =
    "Error: You have specified zero or negative fillet radius.\nPlease enter a positive value.";
inline constexpr const char* kFilletTooLargeMessage = "Fillet radius too large (%s) for selected lines.";
inline constexpr const char* kContourTooLargeMessage = "Contour distance is too large (%s) for selected line.";
inline constexpr const char* kSinglePartOnlyMessage = "This function is supported only for single part designs.";
inline constexpr const char* kEmptyDesignMessage = "The design must contain at least one line to perform this operation.";
inline constexpr const char* kTangentSelectionMessage =
    "Error: Please select two circles or arcs or one circle and an arc to perform this command.";
// A command whose window is not part of this copy of the program; %s is the command.
inline constexpr const char* kNotInThisVersionMessage = "%s is not available in this version of Tessaline.";
inline constexpr const char* kBendModelNote =
    "This feature creates an approximate model of bends. Due to limitations of the model and variations in bend "
    "tooling, there will be some variation from the model. Allowance for variation from the model should be "
    "incorporated into your design.\nPlease apply this command again if you change your design.";
inline constexpr const char* kBendModelFailedMessage =
    "Bend model cannot be built due to problems in design.\nPlease run Job | Price and resolve any errors.";

// The most pieces a line is divided into, and the shortest piece.
inline constexpr std::int32_t kMaxDividePieces = 495;
inline constexpr double kMinDividePieceLength = 0.01;
// The arms of the centre-of-gravity cross: this share of the larger extent of the view on
// each side of the centre.
inline constexpr double kGravityCrossShare = 0.01 * 3 * 0.5;

// The handler of a command id, or none for the ids the main window handles itself.
TFeatureRunFunction FeatureHandler(std::uint8_t id);
// Installs FeatureHandler as the features manager's handler source (before the main window
// makes the features manager); returns the source it replaces.
TFeatureHandlerSource InstallFeatureHandlers();

// The area-weighted centre of the material of a view's closed regions (outer regions add,
// holes subtract; comment and export lines left out); false when the area is 0.0001 or less.
class CMachineDrawingContainer;
bool ComputeMaterialCentre(CMachineDrawingContainer& view, double& x, double& y);
