import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createMemoryHistory, createRouter } from 'vue-router'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { useExecutionBus } from '@/services/executionBus'
import type { ExecutionHistory, ExecutionStep } from '@/services/api/history'
import HistoryView from './HistoryView.vue'
import ExecutionDetailsModal from './components/ExecutionDetailsModal.vue'
import HistoryFilters from './components/HistoryFilters.vue'
import type { HistoryFilterState } from '@/history/useExecutionHistory'
import { reactive } from 'vue'
import HistoryTable from './components/HistoryTable.vue'

vi.mock('@/services/toasts', () => ({ showNotification: vi.fn(), reportError: vi.fn() }))
const display = vi.hoisted(() => ({ value: 'absolute' }))
vi.mock('@/settings/useSettings', () => ({ useSettings: () => ({ currentDateTimeDisplayMode: display }) }))

const NOW = Date.now()
const UUID = '3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f'
const MACRO = '9b1d2e3f-aaaa-4bbb-8ccc-123456789abc'

let nextId = 1
function run(over: Partial<ExecutionHistory> = {}): ExecutionHistory {
  const id = nextId++
  return {
    id,
    task_id: `editor_${MACRO}`,
    task_name: 'Editor run: Report',
    macro_file_path: `macro_id:${MACRO}`,
    macro_name: 'Report',
    timestamp: NOW - id * 60_000,
    success: true,
    execution_count: 3,
    error_message: null,
    failed_action_id: null,
    failed_action_index: null,
    error_category: null,
    successful_action_count: 3,
    ...over,
  }
}

function step(executionId: number, index: number, over: Partial<ExecutionStep> = {}): ExecutionStep {
  return {
    id: executionId * 100 + index,
    execution_id: executionId,
    step_index: index,
    node_id: `n${index}`,
    edge_id: null,
    status: 'passed',
    error_message: null,
    timestamp: NOW,
    ...over,
  }
}

let shell: FakeShell
let stored: ExecutionHistory[]
let steps: Record<number, ExecutionStep[]>
const wrappers: VueWrapper[] = []

async function settle() {
  for (let i = 0; i < 3; i++) {
    await flushPromises()
    await shell.flush()
  }
  await flushPromises()
}

async function mountView() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/history', component: HistoryView },
      { path: '/macros', component: { template: '<div />' } },
    ],
  })
  await router.push('/history')
  const wrapper = mount(
    { template: '<router-view />' },
    { global: { plugins: [i18n, router] }, attachTo: document.body },
  )
  wrappers.push(wrapper)
  await settle()
  return { wrapper, router }
}

const $ = (selector: string) => document.body.querySelector<HTMLElement>(selector)
const $$ = (selector: string) => [...document.body.querySelectorAll<HTMLElement>(selector)]
const rowNames = () => $$('[data-row] [data-macro-name]').map((el) => el.textContent)

beforeEach(() => {
  i18n.global.locale.value = 'fr'
  display.value = 'absolute'
  nextId = 1
  stored = []
  steps = {}
  shell = installFakeShell({
    commands: {
      get_execution_history: () => stored,
      get_all_macros: () => [
        { id: MACRO, name: 'Report', icon_name: 'RocketIcon', icon_color: 'red', is_enabled: true, updated_at: 0 },
      ],
      get_execution_steps: ({ executionId }) => steps[executionId as number] ?? [],
      get_macro_execution_history: ({ macroId }) => stored.filter((r) => r.macro_file_path === `macro_id:${macroId}`),
      get_filtered_execution_history: ({ macroNameFilter }) =>
        stored.filter((r) => r.macro_name.toLowerCase().includes(String(macroNameFilter).toLowerCase())),
    },
  })
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  while (wrappers.length) wrappers.pop()!.unmount()
  shell.uninstall()
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('HistoryView', () => {
  it('shows the runs with their status, mode and length, and an empty state without runs', async () => {
    stored = [
      run({ macro_name: 'Report', execution_count: 1 }),
      run({
        macro_name: 'Stopped one',
        success: false,
        error_category: 'cancelled',
        error_message: 'Execution cancelled',
        execution_count: 125,
      }),
      run({
        macro_name: 'Broken',
        success: false,
        error_category: 'timeout',
        error_message: 'Timed out waiting',
        execution_count: 60,
      }),
      run({ macro_name: 'Nightly', task_id: UUID, task_name: 'Nightly', macro_file_path: MACRO }),
    ]
    await mountView()
    expect(rowNames()).toEqual(['Report', 'Stopped one', 'Broken', 'Nightly'])
    const rows = $$('[data-row]')
    expect(rows.map((r) => r.querySelector('[data-status]')!.textContent)).toEqual([
      'Succès',
      'Arrêtée',
      'Échec',
      'Succès',
    ])
    expect(rows.map((r) => r.querySelector('[data-mode]')!.getAttribute('data-mode'))).toEqual([
      'manual',
      'manual',
      'manual',
      'scheduled',
    ])
    expect(rows.map((r) => r.querySelector('[data-duration]')!.textContent)).toEqual(['< 1s', '2m 5s', '60s', '3s'])
    // Only a failed run that was not stopped carries the alert; only runs of a stored macro the editor link.
    expect(rows.map((r) => !!r.querySelector('[data-alert]'))).toEqual([false, false, true, false])
    expect(rows.map((r) => !!r.querySelector('[data-open-in-editor]'))).toEqual([true, true, true, false])
    expect($('thead')!.textContent).toContain('Date/Heure')
  })

  it('shows the empty state when nothing ran', async () => {
    await mountView()
    expect(document.body.textContent).toContain('Aucun historique')
    expect(document.body.textContent).toContain("Aucune exécution de macro n'a encore été enregistrée.")
  })

  it('opens the details with the steps in order and the figures of the related runs', async () => {
    stored = [
      run({ success: true }),
      run({
        success: false,
        error_category: 'element_not_found',
        error_message: 'Element not found: #save',
        failed_action_index: 2,
        successful_action_count: 2,
      }),
      run({ success: false, error_category: 'timeout', error_message: 'Timed out' }),
      run({ success: false, error_category: 'cancelled', error_message: 'Execution cancelled' }),
    ]
    steps[2] = [
      step(2, 0),
      step(2, 1),
      step(2, 2, { status: 'failed', error_message: 'Element not found: #save' }),
      step(2, 3, { status: 'failed' }),
    ]
    await mountView()
    $$('[data-row]')[1].click()
    await settle()
    const details = $('[data-details]')!
    expect(details.querySelector('[data-status]')!.textContent).toContain('Échec')
    expect(details.querySelector('[data-failed-index]')!.textContent).toBe('2')
    expect(details.querySelector('[data-error-category]')!.textContent).toBe('Élément introuvable')
    expect(details.querySelector('[data-raw-error]')!.textContent).toBe('Element not found: #save')
    expect($$('[data-step]').map((s) => s.textContent!.replace(/\s+/g, ' ').trim())).toEqual([
      '1. Étape réussie',
      '2. Étape réussie',
      '3. Element not found: #save',
      '4. Étape en échec',
    ])
    expect(shell.callsOf('get_macro_execution_history')).toEqual([{ macroId: MACRO, limit: 1000 }])
    const figure = (name: string) => details.querySelector(`[data-figure="${name}"]`)!.textContent
    expect([figure('total'), figure('successful'), figure('failed'), figure('stopped')]).toEqual(['4', '1', '2', '1'])
    expect(details.querySelector('[data-rate]')!.textContent).toBe('Taux de succès: 33%')
    expect($$('[data-recent]')).toHaveLength(4)
    expect($$('[data-recent]')[1].querySelector('[data-current]')).not.toBeNull()
  })

  it('shows a stopped run without error card, and a shortcut task name as such', async () => {
    stored = [
      run({
        task_name: 'Shortcut: Report',
        task_id: `shortcut_${MACRO}`,
        success: false,
        error_category: 'cancelled',
        error_message: 'Execution cancelled',
        failed_action_index: 1,
      }),
    ]
    await mountView()
    $$('[data-row]')[0].click()
    await settle()
    const details = $('[data-details]')!
    expect(details.querySelector('[data-status]')!.textContent).toContain('Arrêtée')
    expect(details.querySelector('[data-card="error"]')).toBeNull()
    expect(details.querySelector('[data-failed-index]')).toBeNull()
    expect(details.querySelector('[data-task-name]')!.textContent).toBe('Raccourci: Report')
    expect(details.querySelector('[data-card="steps"]')).toBeNull()
  })

  it("gathers a scheduler row's related runs by macro name", async () => {
    stored = [
      run({ macro_name: 'Report', task_id: UUID, macro_file_path: MACRO }),
      run({ macro_name: 'Report Weekly', task_id: UUID, macro_file_path: MACRO }),
      run({ macro_name: 'Other', task_id: UUID, macro_file_path: MACRO }),
    ]
    await mountView()
    $$('[data-row]')[0].click()
    await settle()
    expect(shell.callsOf('get_filtered_execution_history')[0]).toMatchObject({
      macroNameFilter: 'Report',
      limit: 1000,
      offset: 0,
    })
    expect($('[data-figure="total"]')!.textContent).toBe('2')
    expect($('[data-footer-open]')).toBeNull()
  })

  it('never shows the steps of a row the dialog has left', async () => {
    stored = [run(), run()]
    const answers: Record<number, (s: ExecutionStep[]) => void> = {}
    shell.handle(
      'get_execution_steps',
      ({ executionId }) => new Promise((resolve) => (answers[executionId as number] = resolve)),
    )
    await mountView()
    $$('[data-row]')[0].click()
    await settle()
    $$('[data-row]')[1].click()
    await settle()
    answers[1]([step(1, 0, { status: 'failed', error_message: 'from the first row' })])
    await settle()
    expect($('[data-card="steps"]')).toBeNull()
    answers[2]([step(2, 0)])
    await settle()
    expect($$('[data-step]').map((s) => s.textContent)).toHaveLength(1)
    expect(document.body.textContent).not.toContain('from the first row')
  })

  it('opens the macro in the library from a row and from the dialog', async () => {
    stored = [run()]
    const { router } = await mountView()
    $('[data-open-in-editor]')!.click()
    await settle()
    expect(router.currentRoute.value.fullPath).toBe(`/macros?openMacroId=${MACRO}`)
    expect($('[data-details]')).toBeNull()
    await router.push('/history')
    await settle()
    $$('[data-row]')[0].click()
    await settle()
    $('[data-footer-open]')!.click()
    await settle()
    expect(router.currentRoute.value.fullPath).toBe(`/macros?openMacroId=${MACRO}`)
  })

  it('filters from the menu, shows chips, and pages 120 runs', async () => {
    stored = Array.from({ length: 120 }, (_, i) => run({ macro_name: i % 2 ? 'my test macro' : 'Other' }))
    await mountView()
    expect($('[data-range]')!.textContent).toBe('Affichage de 1 à 50 sur 120 lignes')
    $$('[data-page]')
      .find((b) => b.textContent!.trim() === '3')!
      .click()
    await settle()
    expect(rowNames()).toHaveLength(20)
    expect($('[data-range]')!.textContent).toBe('Affichage de 101 à 120 sur 120 lignes')
    expect(($('[data-next]') as HTMLButtonElement).disabled).toBe(true)

    $('[data-filter-button]')!.click()
    await settle()
    $('[data-entry="macroName"]')!.click()
    await settle()
    const field = $('[data-name-field]') as HTMLInputElement
    field.value = 'TEST'
    field.dispatchEvent(new Event('input'))
    await settle()
    expect(rowNames().every((n) => n === 'my test macro')).toBe(true)
    expect($('[data-range]')!.textContent).toBe('Affichage de 1 à 50 sur 60 lignes')
    expect($('[data-chip="macroName"]')!.textContent).toContain('Rechercher: "TEST"')

    // A click elsewhere closes the menu; the chip's close button clears the name and reloads at once.
    document.body.click()
    await settle()
    expect($('[data-menu]')).toBeNull()
    $('[data-chip="macroName"] [data-chip-close]')!.click()
    await settle()
    expect($('[data-range]')!.textContent).toBe('Affichage de 1 à 50 sur 120 lignes')
    expect($('[data-clear-all]')).toBeNull()
  })

  it('keeps showing the page when a refresh fails, and drops a run deleted elsewhere', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
    stored = [run({ macro_name: 'a' }), run({ macro_name: 'b' })]
    await mountView()
    shell.handle('get_execution_history', () => {
      throw { category: 'system_error', message: 'database is locked' }
    })
    vi.advanceTimersByTime(5000)
    await settle()
    expect(rowNames()).toEqual(['a', 'b'])
    stored = [stored[1]]
    shell.handle('get_execution_history', () => stored)
    vi.advanceTimersByTime(5000)
    await settle()
    expect(rowNames()).toEqual(['b'])
  })

  it('reloads when a run ends, and stops refreshing once left', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
    await mountView()
    const before = shell.callsOf('get_execution_history').length
    stored = [run({ macro_name: 'fresh' })]
    shell.emit('macro-executed', 'fresh')
    await settle()
    expect(rowNames()).toEqual(['fresh'])
    expect(shell.callsOf('get_execution_history').length).toBe(before + 1)
    wrappers.pop()!.unmount()
    vi.advanceTimersByTime(20_000)
    useExecutionBus().notifyMacroExecuted()
    await settle()
    expect(shell.callsOf('get_execution_history').length).toBe(before + 1)
  })
})

describe('HistoryFilters', () => {
  function filters(over: Partial<HistoryFilterState> = {}): HistoryFilterState {
    return reactive({ period: null, success: null, macroName: '', mode: null, page: 1, pageSize: 50, ...over })
  }

  it.each([
    ['period', '[data-period="12"]', { period: 12 }, 'Période: 12 dernières heures'],
    ['status', '[data-success="false"]', { success: false }, 'Statut: Échec'],
    ['mode', '[data-mode-option="scheduled"]', { mode: 'scheduled' }, 'Mode: Planifié'],
  ])('sets the %s filter, applies it and shows its chip', async (panel, option, expected, chip) => {
    const state = filters()
    const wrapper = mount(HistoryFilters, {
      props: { filters: state, isLoading: false },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
    wrappers.push(wrapper)
    await wrapper.find('[data-filter-button]').trigger('click')
    await wrapper.find(`[data-entry="${panel}"]`).trigger('click')
    await wrapper.find(option).trigger('click')
    expect(state).toMatchObject(expected)
    expect(wrapper.emitted('apply-filters')).toHaveLength(1)
    expect(wrapper.find('[data-menu]').exists()).toBe(false)
    expect(wrapper.find(`[data-chip="${panel}"]`).text()).toBe(chip)
    await wrapper.find(`[data-chip="${panel}"] .chip-text`).trigger('click')
    expect(wrapper.find(`[data-panel="${panel}"]`).exists()).toBe(true)
  })

  it('applies every typed name once, an emptied one included, and closes on Enter', async () => {
    const state = filters()
    const wrapper = mount(HistoryFilters, {
      props: { filters: state, isLoading: false },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
    wrappers.push(wrapper)
    await wrapper.find('[data-filter-button]').trigger('click')
    await wrapper.find('[data-entry="macroName"]').trigger('click')
    const field = wrapper.find('[data-name-field]')
    for (const typed of ['r', 're', '']) await field.setValue(typed)
    expect(state.macroName).toBe('')
    expect(wrapper.emitted('apply-filters')).toHaveLength(3)
    await field.trigger('keydown', { key: 'Enter' })
    expect(wrapper.find('[data-menu]').exists()).toBe(false)
  })

  it('names an unlisted period as custom and clears all', async () => {
    const wrapper = mount(HistoryFilters, {
      props: { filters: filters({ period: 48 }), isLoading: true },
      global: { plugins: [i18n] },
    })
    wrappers.push(wrapper)
    expect(wrapper.find('[data-chip="period"]').text()).toBe('Période: Période personnalisée')
    expect(wrapper.find('[data-filter-button]').attributes('disabled')).toBeDefined()
    expect(wrapper.find('[data-refresh]').attributes('disabled')).toBeDefined()
    await wrapper.find('[data-clear-all]').trigger('click')
    expect(wrapper.emitted('clear-filters')).toHaveLength(1)
  })
})

describe('ExecutionDetailsModal', () => {
  it('closes on Escape and on the overlay, not on a click inside', async () => {
    const wrapper = mount(ExecutionDetailsModal, {
      props: {
        isOpen: true,
        execution: run(),
        relatedExecutions: [],
        formatTimestamp: String,
        formatRelativeTime: String,
      },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
    wrappers.push(wrapper)
    await settle()
    $('[data-card="info"]')!.click()
    expect(wrapper.emitted('close')).toBeUndefined()
    expect($('[data-no-stats]')!.textContent).toContain('Aucune statistique disponible')
    $('.modal-backdrop')!.click()
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
    expect(wrapper.emitted('close')).toHaveLength(2)
    $('[data-rerun]')!.click()
    expect(wrapper.emitted('rerun-macro')).toEqual([['Report']])
  })
})

describe('HistoryTable', () => {
  it.each([
    ['absolute', 'Date/Heure', 'at 1000', 'ago 1000'],
    ['relative', 'Temps relatif', 'ago 1000', 'at 1000'],
  ])('in %s mode shows %s, with the other form as tooltip', async (mode, header, shown, tooltip) => {
    display.value = mode
    const wrapper = mount(HistoryTable, {
      props: {
        history: [run({ timestamp: 1000 })],
        isLoading: false,
        currentPage: 1,
        totalPages: 1,
        totalItems: 1,
        pageSize: 50,
        formatTimestamp: (ms: number) => `at ${ms}`,
        formatRelativeTime: (ms: number) => `ago ${ms}`,
        getMacroIcon: () => ({ iconName: 'KivoIcon', iconColor: 'blue' }),
      },
      global: { plugins: [i18n] },
      attachTo: document.body,
    })
    wrappers.push(wrapper)
    expect(wrapper.find('th').text()).toBe(header)
    const when = wrapper.find('[data-when]')
    expect(when.text()).toBe(shown)
    await wrapper.find('.tooltip-trigger').trigger('pointerenter')
    await flushPromises()
    expect(document.querySelector('[role="tooltip"]')!.textContent).toBe(tooltip)
  })
})
