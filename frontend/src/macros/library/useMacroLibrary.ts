// The macro library's list, shared by every table on the page: the store's
// macros in the library's order, what the search keeps of them, and the page
// of rows the table shows. The store keeps its list fresh when another window
// changes a macro, so the library follows it without a listener of its own.
import {
  computed,
  effectScope,
  getCurrentInstance,
  onMounted,
  onUnmounted,
  reactive,
  ref,
  shallowRef,
  toRaw,
  watch,
} from 'vue'
import { MacroDatabase } from '@/macros/MacroDatabase'
import { useMacroTabs } from '@/macros/useMacroTabs'
import type { Macro } from '@/macros/types'
import { useExecutionBus } from '@/services/executionBus'
import { reloadWhenIdle } from '@/services/reloads'
import { orderLibrary, pageCount, pageSlice, searchText, toLibraryRow, type LibraryRow } from './libraryModel'

const LOAD_FAILED = 'Failed to load all macros'

const lastRunByName = shallowRef<Record<string, number>>({})
const isLoading = ref(false)
const error = ref<string | null>(null)
const query = ref('')
const filters = reactive({ page: 1, pageSize: 10 })
let loadSequence = 0

// Built lazily on first use, so that importing this module opens no store.
let shared: ReturnType<typeof buildShared> | undefined

function buildShared() {
  const store = useMacroTabs()
  // Sorting reads the raw records: through the store's proxies a list of ten
  // thousand macros costs several times as much.
  const ordered = computed(() => orderLibrary(toRaw(store.allMacros.value) as Macro[]))
  // The search reads these, so a keystroke lowers no text again.
  const haystacks = computed(() => ordered.value.list.map(searchText))
  const macros = computed(() => ordered.value.list)
  const recentIds = computed(() => ordered.value.recentIds)
  const matches = computed<Macro[]>(() => {
    const needle = query.value.trim().toLowerCase()
    const all = ordered.value.list
    if (needle === '') return all
    const texts = haystacks.value
    const kept: Macro[] = []
    for (let i = 0; i < all.length; i++) if (texts[i].includes(needle)) kept.push(all[i])
    return kept
  })
  const totalItems = computed(() => matches.value.length)
  const totalPages = computed(() => pageCount(totalItems.value, filters.pageSize))
  const paginatedMacros = computed(() => pageSlice(matches.value, filters.page, filters.pageSize))
  const macroFiles = computed<LibraryRow[]>(() =>
    paginatedMacros.value.map((macro) => toLibraryRow(macro, lastRunByName.value, recentIds.value)),
  )
  // A list that shrinks (a delete here or in another window, a search) never
  // leaves the table on a page past its end.
  watch(totalPages, clampPage)
  return { store, macros, recentIds, matches, totalItems, totalPages, paginatedMacros, macroFiles }
}

function state() {
  // Detached, so that the first component to ask does not take the list with
  // it when it goes.
  shared ??= effectScope(true).run(buildShared)!
  return shared
}

function clampPage(): void {
  const pages = state().totalPages.value
  filters.page = Math.min(Math.max(1, filters.page), Math.max(1, pages))
}

/** The failure's own text: a command error's message, an exception's, or a bare text. */
function messageOf(failure: unknown): string {
  if (typeof failure === 'string') return failure
  if (failure instanceof Error) return failure.message
  const message = (failure as { message?: unknown } | null)?.message
  return typeof message === 'string' ? message : ''
}

async function loadAllMacros(): Promise<void> {
  const mine = ++loadSequence
  isLoading.value = true
  error.value = null
  try {
    const [, lastRun] = await Promise.all([state().store.loadAllMacros(), MacroDatabase.getLastExecutionByMacro()])
    if (mine !== loadSequence) return
    lastRunByName.value = lastRun && typeof lastRun === 'object' ? lastRun : {}
    clampPage()
  } catch (failure) {
    if (mine === loadSequence) {
      const message = messageOf(failure)
      error.value = message !== '' ? message : LOAD_FAILED
    }
    throw failure
  } finally {
    if (mine === loadSequence) isLoading.value = false
  }
}

function changePage(page: number): void {
  if (Number.isInteger(page) && page >= 1 && page <= state().totalPages.value) filters.page = page
}

function setPageSize(size: number): void {
  const next = Math.max(1, Math.floor(Number.isFinite(size) ? size : 1))
  if (next === filters.pageSize) return
  filters.pageSize = next
  clampPage()
}

function setQuery(text: string): void {
  if (text === query.value) return
  query.value = text
  filters.page = 1
}

function reloadQuietly(): void {
  loadAllMacros().catch((failure) => console.error('Failed to refresh the macro library:', failure))
}

/**
 * Follows finished runs while the calling component is mounted (the last run
 * times change then) and reloads the list on each, once `isBusy` says no load runs.
 */
export function followFinishedRuns(isBusy: () => boolean = () => isLoading.value): void {
  if (!getCurrentInstance()) return
  const bus = useExecutionBus()
  const reload = reloadWhenIdle(() => isBusy() || isLoading.value, reloadQuietly)
  const stop = watch(bus.executionEventBus, reload)
  onMounted(() => void bus.initEventListener())
  onUnmounted(() => {
    stop()
    bus.cleanup()
  })
}

export function useMacroLibrary() {
  const s = state()
  followFinishedRuns()
  return {
    macros: s.macros,
    lastRunByName,
    recentIds: s.recentIds,
    isLoading,
    error,
    totalItems: s.totalItems,
    totalPages: s.totalPages,
    filters,
    query,
    paginatedMacros: s.paginatedMacros,
    macroFiles: s.macroFiles,
    loadAllMacros,
    refreshData: loadAllMacros,
    changePage,
    setPageSize,
    setQuery,
  }
}

export type MacroLibrary = ReturnType<typeof useMacroLibrary>

/** Forgets the shared list (tests start from a fresh page). */
export function resetMacroLibrary(): void {
  loadSequence++
  lastRunByName.value = {}
  isLoading.value = false
  error.value = null
  query.value = ''
  filters.page = 1
  filters.pageSize = 10
}
