// An in-memory back end for the scheduler's tests: the task table, the run
// history, the macro library and the two run commands, over the fake shell.
import { installFakeShell, type CommandHandler, type FakeShell } from '@/shell/fake'
import type { ExecutionHistory, ScheduledTask } from '@/services/api/history'

export interface TestBackend {
  shell: FakeShell
  tasks: ScheduledTask[]
  history: ExecutionHistory[]
  macros: { id: string; name: string; icon_name?: string; icon_color?: string }[]
  /** Targets run so far, with the command that ran them. */
  runs: { cmd: string; target: string }[]
  /** How a run ends: a value, a thrown failure, or a promise. */
  runBehaviour: (target: string) => unknown
}

export function record(over: Partial<ScheduledTask> = {}): ScheduledTask {
  return {
    id: 'task-1',
    name: 'Task 1',
    macro_file_path: 'macro-1',
    macro_name: 'Macro 1',
    is_active: true,
    task_type: 'absolute',
    abs_time: null,
    abs_start_date: null,
    abs_repeat: null,
    abs_repeat_value: null,
    abs_repeat_unit: null,
    abs_repeat_interval: null,
    abs_repeat_count: null,
    abs_current_repetition: null,
    rel_delay: null,
    rel_repeat: null,
    rel_repeat_interval: null,
    rel_repeat_count: null,
    rel_current_repetition: null,
    last_execution: null,
    next_execution: null,
    execution_count: 0,
    failed_executions: null,
    created_at: 1,
    updated_at: 1,
    ...over,
  }
}

export function installTestBackend(extra: Record<string, CommandHandler> = {}): TestBackend {
  let nextHistoryId = 1
  const backend = {
    tasks: [] as ScheduledTask[],
    history: [] as ExecutionHistory[],
    macros: [{ id: 'macro-1', name: 'Macro 1' }],
    runs: [] as { cmd: string; target: string }[],
    runBehaviour: (() => null) as (target: string) => unknown,
  }
  const copy = <T>(value: T): T => JSON.parse(JSON.stringify(value))
  const shell = installFakeShell({
    commands: {
      init_database: () => null,
      get_all_scheduled_tasks: () => copy([...backend.tasks].sort((a, b) => b.created_at - a.created_at)),
      create_scheduled_task: ({ task }) => {
        const row = task as ScheduledTask
        if (backend.tasks.some((t) => t.id === row.id))
          throw { category: 'unknown', message: 'UNIQUE constraint failed' }
        backend.tasks.push(copy(row))
        return row.id
      },
      update_scheduled_task: ({ task }) => {
        const row = task as ScheduledTask
        const i = backend.tasks.findIndex((t) => t.id === row.id)
        if (i >= 0) backend.tasks[i] = { ...copy(row), created_at: backend.tasks[i].created_at }
        return null
      },
      delete_scheduled_task: ({ taskId }) => {
        backend.tasks = backend.tasks.filter((t) => t.id !== taskId)
        return null
      },
      save_execution_history: (args) => {
        const id = nextHistoryId++
        backend.history.unshift({
          id,
          task_id: String(args.taskId),
          macro_file_path: String(args.macroFilePath),
          macro_name: String(args.macroName),
          timestamp: Number(args.timestamp),
          success: args.success === true,
          execution_count: Number(args.executionCount),
          error_message: args.errorMessage,
        } as ExecutionHistory)
        return id
      },
      get_execution_history: () => copy(backend.history),
      get_all_macros: () => copy(backend.macros),
      execute_macro_by_id_no_history: ({ macroId }) => {
        backend.runs.push({ cmd: 'execute_macro_by_id_no_history', target: String(macroId) })
        return backend.runBehaviour(String(macroId))
      },
      execute_macro_file: ({ filePath }) => {
        backend.runs.push({ cmd: 'execute_macro_file', target: String(filePath) })
        return backend.runBehaviour(String(filePath))
      },
      ...extra,
    },
  })
  return Object.assign(backend, { shell }) as TestBackend
}
