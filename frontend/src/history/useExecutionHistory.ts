// The page's view of the run history: the newest runs fetched whole, then
// filtered and paged in memory. Each caller gets its own instance, so a
// filter set in one view never changes another.
import { getCurrentInstance, onUnmounted, reactive, ref } from 'vue'
import * as historyApi from '@/services/api/history'
import { MacroDatabase } from '@/macros/MacroDatabase'
import type { ExecutionHistory } from '@/services/api/history'
import { formatTimeAgo, fullDateTime } from '@/services/time'
import { t } from '@/i18n'
import { runSourceOf, type RunSource } from './runs'

export interface HistoryFilterState {
  /** Hours back from now (1, 12, 24 or 168), or no age limit. */
  period: number | null
  success: boolean | null
  macroName: string
  mode: RunSource | null
  page: number
  pageSize: number
}

export interface MacroIcon {
  iconName: string
  iconColor: string
}

export const DEFAULT_MACRO_ICON: MacroIcon = { iconName: 'KivoIcon', iconColor: 'blue' }
const HOUR_MS = 3_600_000
const RELATED_LIMIT = 1000

export function matchesFilters(row: ExecutionHistory, filters: HistoryFilterState, cutoff: number): boolean {
  if (filters.period !== null && row.timestamp < cutoff) return false
  if (filters.success !== null && row.success !== filters.success) return false
  const name = filters.macroName.toLowerCase()
  if (
    name !== '' &&
    !String(row.macro_name ?? '')
      .toLowerCase()
      .includes(name)
  )
    return false
  if (filters.mode !== null && runSourceOf(row) !== filters.mode) return false
  return true
}

export function useExecutionHistory() {
  const history = ref<ExecutionHistory[]>([])
  const isLoading = ref(false)
  const error = ref<unknown>(null)
  const totalPages = ref(0)
  const totalItems = ref(0)
  const filters = reactive<HistoryFilterState>({
    period: null,
    success: null,
    macroName: '',
    mode: null,
    page: 1,
    pageSize: 50,
  })
  const icons = new Map<string, MacroIcon>()
  // Bumped on every icon load so that cells reading getMacroIcon redraw.
  const iconsVersion = ref(0)
  let active = true

  if (getCurrentInstance()) {
    onUnmounted(() => {
      active = false
    })
  }

  async function loadExecutionHistory(): Promise<void> {
    if (!active) return
    isLoading.value = true
    error.value = null
    try {
      const answer = await historyApi.getExecutionHistory()
      if (!active) return
      const rows = Array.isArray(answer) ? answer : []
      const cutoff = filters.period !== null ? Date.now() - filters.period * HOUR_MS : 0
      const kept = rows.filter((row) => matchesFilters(row, filters, cutoff))
      kept.sort((a, b) => b.timestamp - a.timestamp)
      totalItems.value = kept.length
      totalPages.value = Math.ceil(kept.length / filters.pageSize)
      const start = (filters.page - 1) * filters.pageSize
      history.value = kept.slice(start, start + filters.pageSize)
    } catch (failure) {
      if (active) {
        error.value = failure
        console.error('Error loading execution history:', failure)
      }
    } finally {
      if (active) isLoading.value = false
    }
  }

  function applyFilters(): Promise<void> {
    filters.page = 1
    return loadExecutionHistory()
  }

  function changePage(page: number): Promise<void> {
    filters.page = page
    return loadExecutionHistory()
  }

  function clearFilters(): Promise<void> {
    filters.period = null
    filters.success = null
    filters.mode = null
    filters.macroName = ''
    filters.page = 1
    return loadExecutionHistory()
  }

  async function loadMacroIcons(): Promise<void> {
    try {
      const stored = await MacroDatabase.getAllMacros()
      icons.clear()
      for (const macro of Array.isArray(stored) ? stored : []) {
        icons.set(macro.name, {
          iconName: (macro.icon_name as string | null | undefined) ?? DEFAULT_MACRO_ICON.iconName,
          iconColor: (macro.icon_color as string | null | undefined) ?? DEFAULT_MACRO_ICON.iconColor,
        })
      }
      iconsVersion.value++
    } catch (failure) {
      console.error('Error loading macro icons:', failure)
    }
  }
  async function refreshData(): Promise<void> {
    await Promise.all([loadExecutionHistory(), loadMacroIcons()])
  }

  function getMacroIcon(name: string): MacroIcon {
    void iconsVersion.value
    return icons.get(name) ?? DEFAULT_MACRO_ICON
  }

  async function loadMacroExecutionHistory(macroName: string): Promise<ExecutionHistory[]> {
    try {
      const rows = await historyApi.getFilteredExecutionHistory({
        days: null,
        successFilter: null,
        macroNameFilter: macroName,
        limit: RELATED_LIMIT,
        offset: 0,
      })
      return Array.isArray(rows) ? rows : []
    } catch (failure) {
      console.error('Error loading macro execution history:', failure)
      return []
    }
  }

  async function loadMacroExecutionHistoryById(macroId: string): Promise<ExecutionHistory[]> {
    try {
      const rows = await historyApi.getMacroExecutionHistory(macroId, RELATED_LIMIT)
      return Array.isArray(rows) ? rows : []
    } catch (failure) {
      console.error('Error loading macro execution history:', failure)
      return []
    }
  }

  return {
    history,
    filters,
    isLoading,
    error,
    totalPages,
    totalItems,
    loadExecutionHistory,
    applyFilters,
    changePage,
    clearFilters,
    refreshData,
    loadMacroIcons,
    getMacroIcon,
    loadMacroExecutionHistory,
    loadMacroExecutionHistoryById,
    formatTimestamp: (ms: number): string => fullDateTime(ms),
    formatRelativeTime: (ms: number): string => formatTimeAgo(ms, (key, named) => t(key, named ?? {})),
  }
}

export type ExecutionHistoryModel = ReturnType<typeof useExecutionHistory>
