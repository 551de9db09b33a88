// Keys as the keyboard editors store them: the modifier and lock keys by
// name, any other key as its physical code, ":" and what it produced.

export const MODIFIER_KEYS = ['Control', 'Alt', 'Shift', 'Meta', 'CapsLock'] as const

export function isModifier(identifier: string): boolean {
  return (MODIFIER_KEYS as readonly string[]).includes(identifier)
}

// WebKitGTK names the Super key "Super" (code "OSLeft"/"OSRight") where other
// engines say "Meta"; it is the same modifier and is stored as "Meta".
const SUPER_KEYS = new Set(['Super', 'OS', 'Hyper'])
const SUPER_CODES = new Set(['OSLeft', 'OSRight', 'MetaLeft', 'MetaRight'])

/** The modifier an event's key is, by the stored name, or null for any other key. */
export function modifierOf(event: Pick<KeyboardEvent, 'key' | 'code'>): string | null {
  if ((MODIFIER_KEYS as readonly string[]).includes(event.key)) return event.key
  if (SUPER_KEYS.has(event.key) || SUPER_CODES.has(event.code)) return 'Meta'
  return null
}

export function keyIdentifier(event: Pick<KeyboardEvent, 'key' | 'code'>): string {
  const modifier = modifierOf(event)
  if (modifier) return modifier
  return event.code ? `${event.code}:${event.key}` : event.key
}

const NAMED_KEYS: Record<string, string> = {
  Control: 'ctrl',
  Alt: 'alt',
  Shift: 'shift',
  CapsLock: 'capsLock',
  Fn: 'fn',
  Space: 'space',
  ArrowUp: 'arrowUp',
  ArrowDown: 'arrowDown',
  ArrowLeft: 'arrowLeft',
  ArrowRight: 'arrowRight',
  Enter: 'enter',
  Tab: 'tab',
  Escape: 'escape',
  Backspace: 'backspace',
  Delete: 'delete',
  Home: 'home',
  End: 'end',
  PageUp: 'pageUp',
  PageDown: 'pageDown',
  Insert: 'insert',
  PrintScreen: 'printScreen',
  ScrollLock: 'scrollLock',
  Pause: 'pause',
  NumLock: 'numLock',
}

function isApple(): boolean {
  return typeof navigator !== 'undefined' && /Mac|iPhone|iPad/.test(navigator.platform ?? '')
}

function namedKey(name: string, t: (key: string) => string): string | null {
  if (name === 'Meta') return t(`editors.keyboard.keys.${isApple() ? 'cmd' : 'win'}`)
  const entry = NAMED_KEYS[name]
  return entry ? t(`editors.keyboard.keys.${entry}`) : null
}

/** A key identifier as the capture dialog names it. */
export function captureKeyName(identifier: string, t: (key: string) => string): string {
  const colon = identifier.indexOf(':')
  if (colon >= 0) {
    const produced = identifier.slice(colon + 1)
    if (produced === ' ') return t('editors.keyboard.keys.space')
    if ([...produced].length === 1) return produced.toUpperCase()
    return namedKey(produced, t) ?? produced
  }
  const named = namedKey(identifier, t)
  if (named) return named
  if (identifier.startsWith('Key')) return identifier.slice(3).toUpperCase()
  if (identifier.startsWith('Digit')) return identifier.slice(5)
  return identifier.toUpperCase()
}
