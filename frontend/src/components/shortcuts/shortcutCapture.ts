// Turning key presses into the text of a global shortcut ("Ctrl+Alt+M").

export const KEY_LABELS: Record<string, string> = {
  Control: 'Ctrl',
  Meta: 'Cmd',
  Alt: 'Alt',
  Shift: 'Shift',
  ' ': 'Space',
  ArrowUp: '↑',
  ArrowDown: '↓',
  ArrowLeft: '←',
  ArrowRight: '→',
}

const MODIFIERS = new Set(['Control', 'Alt', 'Shift', 'Meta'])

export function keyLabel(key: string): string {
  return KEY_LABELS[key] ?? key.toUpperCase()
}

/** Modifiers in the order they were pressed, then the first other key. */
export function shortcutText(pressed: readonly string[]): string {
  const modifiers = pressed.filter((key) => MODIFIERS.has(key))
  const main = pressed.find((key) => !MODIFIERS.has(key))
  return [...modifiers, ...(main === undefined ? [] : [main])].map(keyLabel).join('+')
}

export interface CaptureState {
  capturing: boolean
  pressed: string[]
  text: string
}

export type KeyDownOutcome = 'ignored' | 'stopped' | 'unchanged' | 'changed'

/**
 * One key press while the capture box listens. `ignored` means the capture is
 * not running (the press is not ours); every other outcome swallows it.
 */
export function captureKeyDown(state: CaptureState, key: string): KeyDownOutcome {
  if (!state.capturing) return 'ignored'
  if (key === 'Escape') {
    state.capturing = false
    state.pressed = []
    return 'stopped'
  }
  if (state.pressed.length === 0) state.text = ''
  // Auto-repeat sends the held key again, possibly in another case ("a"/"A").
  if (state.pressed.some((held) => keyLabel(held) === keyLabel(key))) return 'unchanged'
  state.pressed = [...state.pressed, key]
  state.text = shortcutText(state.pressed)
  return 'changed'
}

/** Whether this release ends the capture (after a short pause, so a chord can finish). */
export function captureKeyUpEnds(state: CaptureState): boolean {
  return state.capturing && state.pressed.length > 0
}

export function endCapture(state: CaptureState): void {
  state.capturing = false
  state.pressed = []
}

export function startCapture(state: CaptureState): void {
  state.capturing = true
  state.pressed = []
}
