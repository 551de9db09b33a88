// The recently opened macros with their last run, shared by the views that
// list them; each user gets its own rows and reloads when a run ends.
import { computed, onMounted, onUnmounted, ref, watch } from 'vue'
import { MacroDatabase } from '@/macros/MacroDatabase'
import type { StoredMacro } from '@/services/api/macros'
import { useExecutionBus } from '../services/executionBus'
import { reloadWhenIdle } from '../services/reloads'

export type { StoredMacro } from '@/services/api/macros'

export interface RecentMacroFile {
  id: string
  name: string
  filePath: string
  lastModified: number
  lastExecution?: number
  shortcut: string | null
  execution_mode?: string
  isEnabled: boolean
  iconName?: string
  iconColor?: string
  commandCount: number
}

export const RECENT_MACRO_COUNT = 10

/** Every stored macro, the most recently updated first; rejects on failure. */
export async function getAllMacros(): Promise<StoredMacro[]> {
  return (await MacroDatabase.getAllMacros()) as unknown as StoredMacro[]
}

/** Macros opened at least once, newest first. */
export function pickRecentlyOpened(macros: StoredMacro[], count = RECENT_MACRO_COUNT): StoredMacro[] {
  return macros
    .filter((macro) => typeof macro.last_opened === 'number' && macro.last_opened >= 0)
    .sort((a, b) => (b.last_opened as number) - (a.last_opened as number))
    .slice(0, count)
}

export function toRecentMacroFile(macro: StoredMacro, lastRun: Record<string, number>): RecentMacroFile {
  const row: RecentMacroFile = {
    id: macro.id,
    name: macro.name,
    filePath: macro.id,
    lastModified: macro.updated_at,
    shortcut: macro.shortcut ?? null,
    execution_mode: macro.execution_mode,
    isEnabled: macro.is_enabled,
    iconName: macro.icon_name,
    iconColor: macro.icon_color,
    commandCount: macro.actions_count ?? 0,
  }
  const last = lastRun[macro.name]
  if (typeof last === 'number') row.lastExecution = last
  return row
}

const recentMacros = ref<StoredMacro[]>([])
const lastRunByName = ref<Record<string, number>>({})
const isLoading = ref(false)

async function loadRecentMacros(): Promise<void> {
  isLoading.value = true
  try {
    const [stored, lastRun] = await Promise.all([getAllMacros(), MacroDatabase.getLastExecutionByMacro()])
    recentMacros.value = pickRecentlyOpened(stored)
    lastRunByName.value = lastRun
  } finally {
    isLoading.value = false
  }
}

async function refreshMacro(macroId: string): Promise<void> {
  const macro = (await getAllMacros()).find((candidate) => candidate.id === macroId)
  if (!macro) return
  const index = recentMacros.value.findIndex((candidate) => candidate.id === macroId)
  if (index === -1) return
  const next = [...recentMacros.value]
  next[index] = macro
  recentMacros.value = next
}

/** Call from a component's setup. */
export function useRecentMacros() {
  const bus = useExecutionBus()
  const recentMacroFiles = computed(() =>
    recentMacros.value.map((macro) => toRecentMacroFile(macro, lastRunByName.value)),
  )

  const reload = reloadWhenIdle(isLoading, () => {
    loadRecentMacros().catch((err) => console.error('Failed to refresh recent macros:', err))
  })
  watch(bus.executionEventBus, reload)

  onMounted(() => {
    bus.initEventListener()
  })
  onUnmounted(() => {
    bus.cleanup()
  })

  return { recentMacros, recentMacroFiles, isLoading, loadRecentMacros, refreshMacro }
}

/** Forgets the shared lists (tests start from a fresh page). */
export function resetRecentMacros(): void {
  recentMacros.value = []
  lastRunByName.value = {}
  isLoading.value = false
}
