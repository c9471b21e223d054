// The user-interface controls of the engine: one include for all of them.
//
// What it is for. Every screen of the game (battle hand, upgrade screen,
// tutorial overlay, loading screen, debug panel) and the world-space health
// bars are trees of UI objects under a Canvas: UIRect
// rectangles (anchors, pivot, size, position), canvas groups, images with
// procedural sprites and fills, TrueType text, buttons, sliders, layout
// groups and scroll views, and pointer callbacks on any component.
//
// How it runs. UISystem (one per world) lays everything out and routes the
// primary pointer in the RoutePointer step, and builds the draw list in the
// LayOutUI step for the renderer; headless runs do the same, so tests click
// buttons by name (UITestDriver) and read what would be drawn.
//
// Limits. One pointer (the primary one) is routed; there is no keyboard
// navigation, selection state or hover tint (touch screens have none);
// colour transitions apply at once; masks are rectangular (ClipRect);
// text is left-to-right without kerning or shaping.
//
// Ownership. Components belong to their objects; the UI system keeps raw
// pointers to enabled canvases only (they unregister on disable) and Refs to
// the objects of a press in progress. Textures (sprite and glyph atlases)
// live for the run and are shared by every world.
#pragma once

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITestDriver.h"
#include "engine/ui/UITextures.h"
#include "engine/ui/UITweens.h"
