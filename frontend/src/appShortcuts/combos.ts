// Key-combination texts: "Ctrl+Shift+Tab", modifiers in a fixed order, then the key.

const MODIFIER_KEYS = new Set(['Control', 'Alt', 'Shift', 'Meta'])

export interface KeyLike {
  key: string
  ctrlKey: boolean
  altKey: boolean
  shiftKey: boolean
  metaKey: boolean
}

function modifiersOf(event: KeyLike): string[] {
  const parts: string[] = []
  if (event.ctrlKey) parts.push('Ctrl')
  if (event.altKey) parts.push('Alt')
  if (event.shiftKey) parts.push('Shift')
  if (event.metaKey) parts.push('Super')
  return parts
}

export function keyName(key: string): string {
  if (key === ' ') return 'Space'
  return key.length === 1 ? key.toUpperCase() : key
}

/** The combination of a key press, or null for a modifier pressed on its own. */
export function comboFromKeyEvent(event: KeyLike): string | null {
  if (!event.key || MODIFIER_KEYS.has(event.key)) return null
  return [...modifiersOf(event), keyName(event.key)].join('+')
}

export function isModifierKey(key: string): boolean {
  return MODIFIER_KEYS.has(key)
}

/**
 * The combination a global shortcut capture builds: the modifiers held, then the
 * key unless it is itself a modifier (so "Ctrl+Shift" is a valid global chord).
 */
export function globalComboFromKeyEvent(event: KeyLike): string[] {
  const parts = modifiersOf(event)
  if (event.key && !MODIFIER_KEYS.has(event.key)) parts.push(keyName(event.key))
  return parts
}

export function combosMatch(a: string | null | undefined, b: string | null | undefined): boolean {
  return !!a && !!b && a.toLowerCase() === b.toLowerCase()
}

/** Splits a combination into its modifiers and its key; "Ctrl++" has the key "+". */
export function splitCombo(combo: string): { modifiers: string[]; key: string } {
  if (combo.endsWith('++') || combo === '+') {
    const head = combo.slice(0, -2)
    return { modifiers: head ? head.split('+') : [], key: '+' }
  }
  const parts = combo.split('+')
  const key = parts.pop() ?? ''
  return { modifiers: parts, key }
}

const FUNCTION_KEY = /^f([1-9]|1[0-2])$/i

export type ComboProblem = 'needsModifier' | 'reserved'

export function checkCombo(combo: string, reserved: readonly string[]): ComboProblem | null {
  const { modifiers, key } = splitCombo(combo)
  const strong = modifiers.some((m) => ['ctrl', 'alt', 'super'].includes(m.toLowerCase()))
  if (!strong && !FUNCTION_KEY.test(key)) return 'needsModifier'
  if (reserved.some((r) => combosMatch(r, combo))) return 'reserved'
  return null
}
