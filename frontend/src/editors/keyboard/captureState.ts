// The key capture dialog's rules, apart from the page: what a press or a
// release does to the keys held and the value captured.
import { isModifier } from './keyIdentifiers'

export type CaptureMode = 'key' | 'combination'

export interface CaptureState {
  listening: boolean
  pressed: string[]
  captured: string | string[] | null
}

export function freshCapture(): CaptureState {
  return { listening: true, pressed: [], captured: null }
}

function ordered(keys: string[]): string[] {
  return [...keys.filter(isModifier), ...keys.filter((k) => !isModifier(k))]
}

/** A key pressed while the dialog is open (Escape is handled before). */
export function pressKey(state: CaptureState, mode: CaptureMode, identifier: string): CaptureState {
  // A key after a finished capture starts a new one.
  const current = state.listening ? state : freshCapture()
  if (mode === 'key') return { listening: false, pressed: [], captured: identifier }
  let pressed = current.pressed
  if (isModifier(identifier)) {
    if (!pressed.includes(identifier)) pressed = [...pressed, identifier]
  } else {
    pressed = [...pressed.filter(isModifier), identifier]
  }
  pressed = ordered(pressed)
  const hasModifier = pressed.some(isModifier)
  const hasOther = pressed.some((k) => !isModifier(k))
  return { listening: true, pressed, captured: hasModifier && hasOther ? pressed : null }
}

/**
 * After a release in combination mode, once no modifier is held: a captured
 * combination ends the listening; anything else empties the dialog (and the
 * caller tells its owner with `reset`).
 */
export function settleRelease(state: CaptureState): { state: CaptureState; reset: boolean } {
  if (!state.listening) return { state, reset: false }
  if (Array.isArray(state.captured) && state.captured.length > 0) {
    return { state: { listening: false, pressed: [], captured: state.captured }, reset: false }
  }
  return { state: { listening: true, pressed: [], captured: null }, reset: true }
}

export function canConfirm(state: CaptureState, mode: CaptureMode): boolean {
  if (mode === 'key') return typeof state.captured === 'string' && state.captured !== ''
  const keys = Array.isArray(state.captured) ? state.captured : []
  return keys.length >= 2 && keys.some(isModifier) && keys.some((k) => !isModifier(k))
}
