// Names the library gives without asking: a new macro's, and a copy's.
import { t, te } from '@/i18n'

function firstFree(taken: ReadonlySet<string>, plain: string, numbered: (n: number) => string): string {
  if (!taken.has(plain)) return plain
  for (let n = 2; ; n++) {
    const name = numbered(n)
    if (!taken.has(name)) return name
  }
}

function nameSet(names: Iterable<string | { name: string }>): Set<string> {
  const set = new Set<string>()
  for (const entry of names) set.add(typeof entry === 'string' ? entry : entry.name)
  return set
}

// The texts belong to the views that show them; until their catalogue is
// there the French wording stands in.
function text(key: string, named: Record<string, unknown>, fallback: string): string {
  return te(key) ? t(key, named) : fallback
}

/**
 * "Nouvelle macro 1", else "Nouvelle macro 2", 3 … : the smallest number that
 * no macro has, so a gap left by a deleted macro is filled again. Every way of
 * making a blank macro (the library's button, the create dialog, the shortcut)
 * names it here.
 */
export function newMacroName(
  existing: Iterable<string | { name: string }>,
  base: string = text('createAutomationModal.blank.defaultName', {}, 'Nouvelle macro'),
): string {
  const taken = nameSet(existing)
  for (let n = 1; ; n++) {
    const name = `${base} ${n}`
    if (!taken.has(name)) return name
  }
}

export interface CopyNameTexts {
  plain(name: string): string
  numbered(name: string, number: number): string
}

const catalogueCopyTexts: CopyNameTexts = {
  plain: (name) => text('components.macrosTable.copyName', { name }, `${name} (copie)`),
  numbered: (name, number) =>
    text('components.macrosTable.copyNameNumbered', { name, number }, `${name} (copie ${number})`),
}

/** "X (copie)", else "X (copie 2)", 3 … : the first that no macro has. */
export function copyName(
  name: string,
  existing: Iterable<string | { name: string }>,
  texts: CopyNameTexts = catalogueCopyTexts,
): string {
  return firstFree(nameSet(existing), texts.plain(name), (n) => texts.numbered(name, n))
}
