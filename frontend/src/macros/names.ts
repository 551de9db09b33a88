// Names the library gives without asking: a new macro's, and a copy's.
import { t } from '@/i18n'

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

/**
 * "Nouvelle macro", else "Nouvelle macro 2", 3 … : the first that no macro has,
 * so a gap left by a deleted macro is filled again.
 */
export function newMacroName(existing: Iterable<string | { name: string }>, base: string = t('createAutomationModal.blank.defaultName')): string {
  return firstFree(nameSet(existing), base, (n) => `${base} ${n}`)
}

export interface CopyNameTexts {
  plain(name: string): string
  numbered(name: string, number: number): string
}

const catalogueCopyTexts: CopyNameTexts = {
  plain: (name) => t('components.macrosTable.copyName', { name }),
  numbered: (name, number) => t('components.macrosTable.copyNameNumbered', { name, number }),
}

/** "X (copie)", else "X (copie 2)", 3 … : the first that no macro has. */
export function copyName(
  name: string,
  existing: Iterable<string | { name: string }>,
  texts: CopyNameTexts = catalogueCopyTexts,
): string {
  return firstFree(nameSet(existing), texts.plain(name), (n) => texts.numbered(name, n))
}
