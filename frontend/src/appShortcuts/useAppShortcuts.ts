import { reactive, readonly } from 'vue'
import { startupSettings } from '@/settings/appSettings'
import { SettingsService } from '@/settings/SettingsService'
import { reportError } from '@/settings/frameServices'
import { RESERVED_COMBOS, SHORTCUT_CATEGORIES, SHORTCUT_DEFINITIONS, SHORTCUT_IDS } from './definitions'
import { checkCombo, comboFromKeyEvent, combosMatch, type ComboProblem } from './combos'

export const SETTINGS_KEY = 'shortcuts.app'

/** id → the user's combination, or null for a shortcut the user removed. */
export type ShortcutOverrides = Record<string, string | null>

export interface ExternalShortcut {
  label: string
  combo: string
}

export type ShortcutConflict = { kind: 'app'; id: string } | { kind: 'external'; label: string }

export type AssignResult =
  { ok: true } | { ok: false; reason: ComboProblem } | { ok: false; reason: 'conflict'; conflict: ShortcutConflict }

export interface AssignOptions {
  external?: readonly ExternalShortcut[]
  replace?: boolean
}

/** Stored overrides; anything unreadable is ignored rather than trusted. */
export function parseOverrides(text: string | null | undefined): ShortcutOverrides {
  if (!text) return {}
  let parsed: unknown
  try {
    parsed = JSON.parse(text)
  } catch {
    return {}
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return {}
  const overrides: ShortcutOverrides = {}
  for (const [id, value] of Object.entries(parsed as Record<string, unknown>)) {
    if (SHORTCUT_IDS.includes(id) && (value === null || typeof value === 'string')) overrides[id] = value
  }
  return overrides
}

// Without a prototype, so `id in overrides` (which the view tracks) sees only real entries.
const overrides = reactive<ShortcutOverrides>(Object.create(null) as ShortcutOverrides)
const handlers = new Map<string, () => void>()
const flags = { capturing: false, initialised: false }

export function loadShortcutOverrides(text: string | null | undefined = startupSettings()?.[SETTINGS_KEY]): void {
  flags.initialised = true
  for (const id of Object.keys(overrides)) delete overrides[id]
  Object.assign(overrides, parseOverrides(text))
}

function ensureInitialised(): void {
  if (!flags.initialised) loadShortcutOverrides()
}

function definition(id: string) {
  return SHORTCUT_DEFINITIONS.find((d) => d.id === id)
}

function hasOverride(id: string): boolean {
  return id in overrides
}

export function getCombo(id: string): string | null {
  ensureInitialised()
  if (hasOverride(id)) return overrides[id]
  return definition(id)?.defaultCombo ?? null
}

export function isCustomized(id: string): boolean {
  ensureInitialised()
  return hasOverride(id)
}

/** The shortcut that a combination triggers; aliases count only until the user changes the shortcut. */
export function findOwner(combo: string, excludeId?: string): string | null {
  ensureInitialised()
  for (const d of SHORTCUT_DEFINITIONS) {
    if (d.id === excludeId) continue
    if (combosMatch(getCombo(d.id), combo)) return d.id
    if (!hasOverride(d.id) && d.aliases?.some((alias) => combosMatch(alias, combo))) return d.id
  }
  return null
}

export function findConflict(
  id: string,
  combo: string,
  external: readonly ExternalShortcut[] = [],
): ShortcutConflict | null {
  const owner = findOwner(combo, id)
  if (owner) return { kind: 'app', id: owner }
  const outside = external.find((entry) => combosMatch(entry.combo, combo))
  return outside ? { kind: 'external', label: outside.label } : null
}

async function save(): Promise<void> {
  const stored: ShortcutOverrides = {}
  for (const [id, value] of Object.entries(overrides)) {
    if (value === null || typeof value === 'string') stored[id] = value
  }
  try {
    await SettingsService.setSetting(SETTINGS_KEY, JSON.stringify(stored))
  } catch (error) {
    reportError(error, 'Saving keyboard shortcuts')
  }
}

export function assign(id: string, combo: string, options: AssignOptions = {}): AssignResult {
  ensureInitialised()
  const problem = checkCombo(combo, RESERVED_COMBOS)
  if (problem) return { ok: false, reason: problem }
  const conflict = findConflict(id, combo, options.external ?? [])
  if (conflict) {
    if (!options.replace || conflict.kind === 'external') return { ok: false, reason: 'conflict', conflict }
    overrides[conflict.id] = null
  }
  if (combosMatch(definition(id)?.defaultCombo, combo)) delete overrides[id]
  else overrides[id] = combo
  void save()
  return { ok: true }
}

export function clear(id: string): void {
  ensureInitialised()
  overrides[id] = null
  void save()
}

export function reset(id: string): void {
  ensureInitialised()
  delete overrides[id]
  void save()
}

export function resetAll(): void {
  ensureInitialised()
  for (const id of Object.keys(overrides)) delete overrides[id]
  void save()
}

export function setCapturing(capturing: boolean): void {
  flags.capturing = capturing
}

export function isCapturing(): boolean {
  return flags.capturing
}

export function registerShortcutHandlers(map: Record<string, () => void>): () => void {
  const mine = Object.entries(map)
  for (const [id, handler] of mine) handlers.set(id, handler)
  return () => {
    // A screen that unregisters late must not remove a newer screen's handler.
    for (const [id, handler] of mine) if (handlers.get(id) === handler) handlers.delete(id)
  }
}

function isTextField(target: EventTarget | null): boolean {
  if (!target || !(target instanceof Element)) return false
  const tag = target.tagName
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true
  return (target as HTMLElement).isContentEditable === true
}

export function handleShortcutKey(event: KeyboardEvent): void {
  if (flags.capturing) return
  const combo = comboFromKeyEvent(event)
  if (!combo) return
  const owner = findOwner(combo)
  if (!owner) return
  if (isTextField(event.target) && !definition(owner)?.allowInInput) return
  const handler = handlers.get(owner)
  if (!handler) return
  event.preventDefault()
  handler()
}

export function attachShortcutListener(target: Document | HTMLElement = document): () => void {
  const listener = (event: Event) => handleShortcutKey(event as KeyboardEvent)
  target.addEventListener('keydown', listener, true)
  return () => target.removeEventListener('keydown', listener, true)
}

export function useAppShortcuts() {
  ensureInitialised()
  return {
    definitions: SHORTCUT_DEFINITIONS,
    categories: SHORTCUT_CATEGORIES,
    overrides: readonly(overrides),
    getCombo,
    isCustomized,
    findConflict,
    assign,
    clear,
    reset,
    resetAll,
    setCapturing,
  }
}
