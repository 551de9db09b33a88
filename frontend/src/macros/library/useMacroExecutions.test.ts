import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { i18n } from '@/i18n'
import type { ExecutionHistory } from '@/services/api/history'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import ExecutionsSidebar from './ExecutionsSidebar.vue'
import ExecutionResultPanel from './ExecutionResultPanel.vue'
import { useMacroExecutions } from './useMacroExecutions'

let shell: FakeShell

const run = (id: number, over: Partial<ExecutionHistory> = {}): ExecutionHistory => ({
  id,
  task_id: 'editor_m1',
  task_name: 'Editor run: M',
  macro_file_path: 'macro_id:m1',
  macro_name: 'M',
  timestamp: 1_700_000_000_000 + id,
  success: true,
  execution_count: 4,
  error_message: null,
  failed_action_id: null,
  failed_action_index: null,
  error_category: null,
  successful_action_count: null,
  ...over,
})
const step = (node: string, status: string) => ({
  id: 1,
  execution_id: 1,
  step_index: 0,
  node_id: node,
  edge_id: null,
  status,
  error_message: null,
  timestamp: 0,
})

beforeEach(() => {
  i18n.global.locale.value = 'fr'
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  shell.uninstall()
  vi.restoreAllMocks()
})

describe('useMacroExecutions', () => {
  it('loads the runs with their lengths, and empties the panel for no macro', async () => {
    shell = installFakeShell({
      commands: {
        get_macro_execution_history: ({ macroId }) => (macroId === 'm1' ? [run(2), run(1)] : []),
        get_execution_durations: ({ executionIds }) =>
          Object.fromEntries((executionIds as number[]).map((id) => [String(id), id * 100])),
      },
    })
    const panel = useMacroExecutions()
    await panel.loadExecutions('m1')
    expect(panel.executions.value.map((r) => r.id)).toEqual([2, 1])
    expect(panel.durations.value).toEqual({ '1': 100, '2': 200 })
    await panel.loadExecutions('')
    expect([panel.executions.value.length, Object.keys(panel.durations.value).length]).toEqual([0, 0])
    expect(shell.callsOf('get_macro_execution_history')).toHaveLength(1)
  })

  it('keeps the runs when their lengths cannot be read', async () => {
    shell = installFakeShell({
      commands: {
        get_macro_execution_history: () => [run(1)],
        get_execution_durations: () => {
          throw { category: 'unknown', message: 'no steps' }
        },
      },
    })
    const panel = useMacroExecutions()
    await panel.loadExecutions('m1')
    expect(panel.executions.value).toHaveLength(1)
    expect(panel.isLoading.value).toBe(false)
  })

  it('selects a run with its steps, and clears the marks when the selected run is picked again', async () => {
    shell = installFakeShell({
      commands: {
        get_macro_execution_history: () => [
          run(1, { success: false, error_category: 'timeout', error_message: 'slow' }),
        ],
        get_execution_durations: () => ({}),
        get_execution_steps: () => [step('a1', 'passed'), step('a2', 'failed')],
      },
    })
    const panel = useMacroExecutions()
    await panel.loadExecutions('m1')
    await panel.selectExecution(1)
    const ids = new Set(['a1', 'a2'])
    expect(Object.fromEntries(panel.marksFor(ids, ['a1', 'a2']).statuses)).toEqual({ a1: 'passed', a2: 'failed' })
    await panel.selectExecution(1)
    expect(panel.selectedExecutionId.value).toBeNull()
    expect(panel.marksFor(ids, ['a1', 'a2']).statuses.size).toBe(0)
  })

  it('keeps only the steps of the run picked last when answers cross', async () => {
    const answers = new Map<number, (steps: unknown[]) => void>()
    shell = installFakeShell({
      commands: {
        get_execution_steps: ({ executionId }) => new Promise((resolve) => answers.set(executionId as number, resolve)),
      },
    })
    const panel = useMacroExecutions()
    const first = panel.selectExecution(1)
    const second = panel.selectExecution(2)
    await shell.flush()
    answers.get(2)!([step('b', 'passed')])
    answers.get(1)!([step('a', 'failed')])
    await Promise.all([first, second])
    expect(panel.selectedExecutionSteps.value.map((s) => s.node_id)).toEqual(['b'])
  })
})

describe('ExecutionsSidebar', () => {
  it('shows each run with its length, its action count and how it ended', async () => {
    shell = installFakeShell()
    const wrapper = mount(ExecutionsSidebar, {
      global: { plugins: [i18n] },
      props: {
        executions: [
          run(1, { successful_action_count: 1 }),
          run(2, { success: false, error_category: 'cancelled', successful_action_count: 2 }),
          run(3, { success: false, error_category: 'timeout' }),
        ],
        durations: { '1': 450, '2': 1549, '3': -5 },
        isLoading: false,
        selectedExecutionId: 2,
      },
    })
    const text = (id: number) => wrapper.find(`[data-execution="${id}"]`).text()
    expect(text(1)).toContain('450ms · 1 action')
    expect(text(2)).toContain('1.5s · 2 actions')
    expect(text(2)).toContain('Arrêtée')
    expect(text(3)).toContain('4 actions')
    expect(text(3)).not.toContain('·')
    expect(text(3)).toContain('Erreur')
    expect(wrapper.find('[data-execution="2"]').attributes('aria-pressed')).toBe('true')
    await wrapper.find('[data-execution="3"]').trigger('click')
    expect(wrapper.emitted('select-execution')).toEqual([[3]])
  })

  it.each([
    [true, [], 'Chargement...'],
    [false, [], 'Aucune exécution enregistrée'],
  ])('while loading is %s with no runs it says %j', (isLoading, executions, text) => {
    shell = installFakeShell()
    const wrapper = mount(ExecutionsSidebar, {
      global: { plugins: [i18n] },
      props: { executions, durations: {}, isLoading, selectedExecutionId: null },
    })
    expect(wrapper.text()).toContain(text)
  })
})

describe('ExecutionResultPanel', () => {
  it('tells the failure in the user words and keeps the raw text under the technical details', async () => {
    shell = installFakeShell()
    const wrapper = mount(ExecutionResultPanel, {
      global: { plugins: [i18n] },
      props: {
        execution: run(1, {
          success: false,
          error_category: 'element_not_found',
          error_message: 'Image not found: logo.png',
        }),
      },
    })
    expect(wrapper.text()).toContain('Exécution échouée')
    expect(wrapper.find('pre').exists()).toBe(false)
    await wrapper.find('.toggle').trigger('click')
    expect(wrapper.find('pre').text()).toBe('Image not found: logo.png')
  })
})
