// The key-held condition stores key names ("ctrl+shift+a"), not the capture
// dialog's key identifiers ("Control", "KeyA:a"): this turns one into the other.

const MODIFIER_NAMES: Record<string, string> = { Control: 'ctrl', Shift: 'shift', Alt: 'alt' }
const FUNCTION_KEY = /^F([1-9][0-9]?)(?::.*)?$/

/** The key name of one captured identifier, or null when the condition cannot test that key. */
export function keyNameOf(identifier: string): string | null {
  if (Object.hasOwn(MODIFIER_NAMES, identifier)) return MODIFIER_NAMES[identifier]
  const functionKey = FUNCTION_KEY.exec(identifier)
  if (functionKey) return `f${functionKey[1]}`
  const cut = identifier.indexOf(':')
  if (cut < 0) return null
  const produced = identifier.slice(cut + 1)
  return [...produced].length === 1 ? produced.toLowerCase() : null
}

/** The stored combination for a captured list, in the captured order, or null when no key remains. */
export function combinationOf(identifiers: readonly string[]): string | null {
  const names = identifiers.map(keyNameOf).filter((name): name is string => name !== null)
  return names.length > 0 ? names.join('+') : null
}
