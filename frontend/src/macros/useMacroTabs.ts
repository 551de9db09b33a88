// The page's shared macro store: the list of all macros, the open editor tabs
// and the active one. State lives at module level, so every view that calls
// useMacroTabs sees the same tabs; the set of open tabs outlives a restart.
import { computed, ref, shallowRef, watch } from 'vue'
import { listen } from '@/shell'
import { normalizeError } from '@/services/errors'
import { useNativeShortcuts } from '@/services/nativeShortcuts'
import { MacroDatabase, MACROS_CHANGED } from './MacroDatabase'
import { buildMacroRecord, loadMacroContent, newMacroRecord } from './records'
import { readSession, writeSession, type SavedSession } from './session'
import type { EditorTab, Macro, MacroContent, MacroGraph, ViewMode } from './types'

export const EMPTY_NAME_ERROR = 'Macro name cannot be empty'
export const NO_MACRO_SELECTED = 'No macro selected'
export const MACRO_NOT_FOUND = 'Macro not found'

const openTabs = ref<EditorTab[]>([])
const activeTabId = ref<string | null>(null)
// Replaced whole on every read, never changed in place: a library of
// thousands of macros need not be made deeply reactive.
const allMacros = shallowRef<Macro[]>([])
const loadingCount = ref(0)
const isLoading = computed(() => loadingCount.value > 0)
const error = ref<string | null>(null)
const openings = new Map<string, Promise<void>>()

let savedSession: SavedSession | null = readSession()
let restored = false
let changeListener: Promise<unknown> | undefined

const activeTab = computed(() => openTabs.value.find((tab) => tab.id === activeTabId.value) ?? null)
const hasOpenTabs = computed(() => openTabs.value.length > 0)

export function newTabId(): string {
  return `tab_${Date.now()}_${Math.random().toString(36).slice(2, 11)}`
}

/** The failure's own message (a command error's included), else the fallback. */
export function failureMessage(failure: unknown, fallback: string): string {
  const { message } = normalizeError(failure)
  return message !== '' ? message : fallback
}

async function recorded<T>(fallback: string, run: () => Promise<T>, options: { loading?: boolean } = {}): Promise<T> {
  if (options.loading) {
    loadingCount.value++
    error.value = null
  }
  try {
    return await run()
  } catch (failure) {
    error.value = failureMessage(failure, fallback)
    throw failure
  } finally {
    if (options.loading) loadingCount.value--
  }
}

// ---- the saved tab set ------------------------------------------------------

function sessionOf(): SavedSession {
  return {
    tabs: openTabs.value.map((tab) => ({ macroId: tab.macroId, viewMode: tab.viewMode })),
    activeMacroId: activeTab.value?.macroId ?? null,
  }
}

let sessionWrites = true

watch(
  () => JSON.stringify(sessionOf()),
  () => {
    if (sessionWrites) writeSession(sessionOf())
  },
  { flush: 'sync' },
)

// ---- the list of all macros -------------------------------------------------

function loadAllMacros(): Promise<void> {
  return recorded(
    'Failed to load macros',
    async () => {
      allMacros.value = await MacroDatabase.getAllMacros()
    },
    { loading: true },
  )
}

// Another window's change (or our own, announced to every window): read the
// list again without touching the loading flag or the error banner. Events
// that arrive during a read make one more read, not one each.
let refreshing: Promise<void> | undefined
let refreshAgain = false

function refreshOnChange(): void {
  if (refreshing) {
    refreshAgain = true
    return
  }
  refreshing = (async () => {
    do {
      refreshAgain = false
      try {
        allMacros.value = await MacroDatabase.getAllMacros()
      } catch {
        // Kept as it was; the next change or load tries again.
      }
    } while (refreshAgain)
  })().finally(() => {
    refreshing = undefined
  })
}

function ensureChangeListener(): void {
  if (changeListener) return
  try {
    changeListener = listen(MACROS_CHANGED, refreshOnChange).catch(() => {
      changeListener = undefined
    })
  } catch {
    changeListener = undefined
  }
}

// ---- tabs -------------------------------------------------------------------

function findTab(tabId: string): EditorTab | undefined {
  return openTabs.value.find((tab) => tab.id === tabId)
}

function tabOfMacro(macroId: string): EditorTab | undefined {
  return openTabs.value.find((tab) => tab.macroId === macroId)
}

function tabFor(macroId: string, name: string, content: MacroContent, viewMode: ViewMode): EditorTab {
  return { id: newTabId(), name, macroId, content, isModified: false, viewMode }
}

function closeTab(tabId: string): void {
  const index = openTabs.value.findIndex((tab) => tab.id === tabId)
  if (index === -1) return
  const wasActive = activeTabId.value === tabId
  openTabs.value.splice(index, 1)
  if (!wasActive) return
  const next = openTabs.value[Math.max(0, index - 1)]
  activeTabId.value = next ? next.id : null
}

function setActiveTab(tabId: string | null): void {
  if (tabId === null || findTab(tabId)) activeTabId.value = tabId
}

function reorderTab(fromId: string, toId: string): void {
  if (fromId === toId) return
  const from = openTabs.value.findIndex((tab) => tab.id === fromId)
  const to = openTabs.value.findIndex((tab) => tab.id === toId)
  if (from === -1 || to === -1) return
  const [moved] = openTabs.value.splice(from, 1)
  openTabs.value.splice(to, 0, moved)
}

function updateTabContent(tabId: string, part: Partial<MacroContent>): void {
  const tab = findTab(tabId)
  if (!tab) return
  tab.content = { ...tab.content, ...part }
  tab.isModified = true
}

function setTabViewMode(tabId: string, mode: ViewMode): void {
  const tab = findTab(tabId)
  if (tab) tab.viewMode = mode
}

function closeAllTabs(): void {
  openTabs.value = []
  activeTabId.value = null
}

// ---- create, open, save -----------------------------------------------------

async function createNewMacro(name: string): Promise<string> {
  const trimmed = name.trim()
  if (trimmed === '') throw new Error(EMPTY_NAME_ERROR)
  return recorded(
    'Unknown error',
    async () => {
      const now = Date.now()
      const macro: Macro = { ...newMacroRecord(trimmed, crypto.randomUUID(), now), last_opened: now }
      delete macro.graph_json
      await MacroDatabase.createMacro(macro)
      await loadAllMacros()
      const tab = tabFor(macro.id, trimmed, { name: trimmed, actions: [] }, 'list')
      openTabs.value.push(tab)
      activeTabId.value = tab.id
      return macro.id
    },
    { loading: true },
  )
}

function openMacro(macroId: string): Promise<void> {
  const pending = openings.get(macroId)
  if (pending) return pending
  const opening = openMacroOnce(macroId).finally(() => openings.delete(macroId))
  openings.set(macroId, opening)
  return opening
}

async function openMacroOnce(macroId: string): Promise<void> {
  const existing = tabOfMacro(macroId)
  if (existing) {
    activeTabId.value = existing.id
    return
  }
  await recorded(
    'Failed to open macro',
    async () => {
      const stored = await MacroDatabase.getMacroWithActions(macroId)
      const content = loadMacroContent(stored.macro_info, stored.actions)
      const meanwhile = tabOfMacro(macroId)
      if (meanwhile) {
        activeTabId.value = meanwhile.id
        return
      }
      const tab = tabFor(macroId, stored.macro_info.name, content, content.graph ? 'graph' : 'list')
      openTabs.value.push(tab)
      activeTabId.value = tab.id
      const openedAt = Date.now()
      allMacros.value = allMacros.value.map((macro) =>
        macro.id === macroId ? { ...macro, last_opened: openedAt } : macro,
      )
      MacroDatabase.updateLastOpened(macroId).catch((failure) => {
        console.warn('Failed to record the macro as opened:', failure)
      })
    },
    { loading: true },
  )
}

// The back end counts the nodes of a graph macro other than its start.
function graphNodeCount(graph: MacroGraph): number {
  return Array.isArray(graph.nodes) ? graph.nodes.filter((node) => node?.id !== 'start').length : 0
}

async function saveMacro(tabId?: string): Promise<void> {
  const tab = tabId !== undefined ? findTab(tabId) : activeTab.value
  if (!tab) {
    error.value = NO_MACRO_SELECTED
    throw new Error(NO_MACRO_SELECTED)
  }
  await recorded(
    'Failed to save macro',
    async () => {
      const content = tab.content
      const saved = await MacroDatabase.withMacro(tab.macroId, async () => {
        const stored = await MacroDatabase.getMacroById(tab.macroId)
        const { macro, actions } = buildMacroRecord(content, tab.macroId)
        const now = Date.now()
        macro.updated_at = now
        macro.last_opened = now
        if (stored) {
          macro.is_favorite = stored.is_favorite
          macro.is_enabled = stored.is_enabled
          macro.shortcut = stored.shortcut ?? null
          macro.execution_mode = stored.execution_mode
          macro.icon_name = stored.icon_name
          macro.icon_color = stored.icon_color
          macro.created_at = stored.created_at
          macro.execution_count = stored.execution_count
          macro.tags = stored.tags
        }
        macro.version = 1
        macro.name = content.name
        await MacroDatabase.saveMacroWithActions(macro, actions)
        macro.actions_count = content.graph ? graphNodeCount(content.graph) : actions.length
        return macro
      })
      // An edit made while the save ran is not in what was stored.
      if (tab.content === content) tab.isModified = false
      // The list takes the record just written rather than reading the whole
      // library again; the announcement of the save refreshes it in every window.
      allMacros.value = [saved, ...allMacros.value.filter((entry) => entry.id !== saved.id)]
    },
    { loading: true },
  )
}

// ---- restore ----------------------------------------------------------------

async function restoreSession(): Promise<void> {
  if (restored) return
  restored = true
  const session = savedSession
  if (!session || session.tabs.length === 0) return
  const seen = new Set<string>()
  const wanted = session.tabs.filter((saved) => !seen.has(saved.macroId) && (seen.add(saved.macroId), true))
  const loaded = await Promise.all(
    wanted.map(async (saved): Promise<EditorTab | null> => {
      try {
        const stored = await MacroDatabase.getMacroWithActions(saved.macroId)
        const content = loadMacroContent(stored.macro_info, stored.actions)
        return tabFor(saved.macroId, stored.macro_info.name, content, content.graph ? 'graph' : saved.viewMode)
      } catch {
        return null
      }
    }),
  )
  const fresh = loaded.filter((tab): tab is EditorTab => tab !== null && !tabOfMacro(tab.macroId))
  if (fresh.length === 0) return
  openTabs.value.push(...fresh)
  const active = fresh.find((tab) => tab.macroId === session.activeMacroId) ?? fresh[0]
  activeTabId.value = active.id
  await loadAllMacros().catch(() => {})
}

// ---- library operations -----------------------------------------------------

async function duplicateMacro(macroId: string, name: string): Promise<string> {
  return recorded('Failed to duplicate macro', async () => {
    const id = await MacroDatabase.duplicateMacro(macroId, name)
    await loadAllMacros()
    return id
  })
}

async function deleteMacro(macroId: string): Promise<void> {
  await recorded('Failed to delete macro', async () => {
    await MacroDatabase.deleteMacro(macroId)
    const tab = tabOfMacro(macroId)
    if (tab) closeTab(tab.id)
    await loadAllMacros()
    await useNativeShortcuts().syncFromMacros()
  })
}

function exportMacro(macroId: string): Promise<string> {
  return recorded('Failed to export macro', () => MacroDatabase.exportMacroToJson(macroId))
}

function exportMultipleMacros(ids: string[]): Promise<string> {
  return recorded('Failed to export macros', () => MacroDatabase.exportMultipleMacrosToJson(ids))
}

function importMacro(text: string): Promise<string> {
  return recorded('Failed to import macro', async () => {
    const id = await MacroDatabase.importMacroFromJson(text)
    await loadAllMacros()
    return id
  })
}

function importMultipleMacros(text: string): Promise<string[]> {
  return recorded('Failed to import macros', async () => {
    const ids = await MacroDatabase.importMultipleMacrosFromJson(text)
    await loadAllMacros()
    return ids
  })
}

function getFavorites(): Promise<Macro[]> {
  return recorded('Failed to get favorites', () => MacroDatabase.getFavorites())
}

function getRecent(limit = 10): Promise<Macro[]> {
  return recorded('Failed to get recent macros', () => MacroDatabase.getRecentlyOpened(limit))
}

function searchMacros(query: string): Promise<Macro[]> {
  return recorded('Failed to search macros', () => MacroDatabase.searchMacros(query))
}

function toggleFavorite(macroId: string): Promise<void> {
  return recorded('Failed to toggle favorite', async () => {
    await MacroDatabase.toggleFavorite(macroId)
    await loadAllMacros()
  })
}

function toggleEnabled(macroId: string): Promise<void> {
  return recorded('Failed to toggle enabled state', async () => {
    await MacroDatabase.toggleEnabled(macroId)
    await loadAllMacros()
  })
}

function updateMacroIcon(macroId: string, iconName: string, iconColor: string): Promise<void> {
  return recorded('Failed to update macro icon', async () => {
    await MacroDatabase.updateMacroIcon(macroId, iconName, iconColor)
    await loadAllMacros()
  })
}

/** A disabled macro that is given a shortcut is enabled first. */
function updateMacroShortcut(macroId: string, shortcut: string | null, mode?: string | null): Promise<void> {
  return recorded('Failed to update macro shortcut', async () => {
    if (shortcut !== null && shortcut !== undefined) {
      await MacroDatabase.withMacro(macroId, async () => {
        const stored = await MacroDatabase.getMacroWithActions(macroId)
        if (stored.macro_info.is_enabled === false) {
          await MacroDatabase.updateMacro({ ...stored.macro_info, is_enabled: true, updated_at: Date.now() })
        }
      })
    }
    await MacroDatabase.updateMacroShortcut(macroId, shortcut, mode)
    await loadAllMacros()
  })
}

function updateMacroDetails(macroId: string, name: string): Promise<void> {
  return recorded('Failed to update macro details', async () => {
    const cached = allMacros.value.find((macro) => macro.id === macroId)
    if (!cached) throw new Error(MACRO_NOT_FOUND)
    await MacroDatabase.withMacro(macroId, () => MacroDatabase.updateMacro({ ...cached, name, updated_at: Date.now() }))
    await loadAllMacros()
  })
}

const store = {
  openTabs,
  activeTabId,
  allMacros,
  isLoading,
  error,
  activeTab,
  hasOpenTabs,
  loadAllMacros,
  createNewMacro,
  openMacro,
  saveMacro,
  duplicateMacro,
  deleteMacro,
  closeTab,
  setActiveTab,
  reorderTab,
  updateTabContent,
  setTabViewMode,
  closeAllTabs,
  restoreSession,
  exportMacro,
  exportMultipleMacros,
  importMacro,
  importMultipleMacros,
  getFavorites,
  getRecent,
  searchMacros,
  toggleFavorite,
  toggleEnabled,
  updateMacroIcon,
  updateMacroShortcut,
  updateMacroDetails,
}

export type MacroTabsStore = typeof store

export function useMacroTabs(): MacroTabsStore {
  ensureChangeListener()
  return store
}

/** Back to a fresh page: no tabs, nothing cached, the saved tab set read again. */
export function resetMacroTabs(): void {
  sessionWrites = false
  openTabs.value = []
  activeTabId.value = null
  sessionWrites = true
  allMacros.value = []
  loadingCount.value = 0
  error.value = null
  openings.clear()
  savedSession = readSession()
  restored = false
  changeListener = undefined
  refreshing = undefined
  refreshAgain = false
}
