#pragma once

class TEffectCanvas;
class TEffectRandom;

// The number of animated transitions; they are numbered 0 .. kEffectCount - 1.
constexpr int kEffectCount = 13;
// ChooseEffect's answer for EFFECT 0: the new picture replaces the old in one step.
constexpr int kOneStepCopyEffect = -1;
// ChooseEffect's answer for an EFFECT value it does not know: RunEffect draws nothing.
constexpr int kNoEffect = kEffectCount;

// Picks the transition for one picture from the EFFECT setting: kOneStepCopyEffect
// for 0, a fresh random.Next(13) for 1, FEffect - 200 for 200 .. 212, kNoEffect
// for anything else. Only EFFECT 1 draws from random.
int ChooseEffect(int FEffect, TEffectRandom& random);

// Draws transition `number` (0 .. 12) on a picture area of W × H pixels through
// canvas, presenting every frame and pausing where the transition does, and
// returns after its last frame. kOneStepCopyEffect copies the whole area once and
// does not present: the caller repaints. Any other number draws nothing.
// Effect 12 draws its cells from random.
void RunEffect(int number, int W, int H, TEffectCanvas& canvas, TEffectRandom& random);
