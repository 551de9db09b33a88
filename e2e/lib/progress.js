// A reporter beside Node's `spec` reporter, which prints a test only when it ends: this one
// prints each file and each test as it starts, so a run that stops names where. Hooks
// have no events of their own; the fixture says what they start and wait for.
import { relative } from 'node:path'

const clock = () => new Date().toISOString().slice(11, 19)

export default async function* progress(source) {
  for await (const { type, data } of source) {
    if (type !== 'test:dequeue') continue
    if (data.file && data.name === data.file) yield `[${clock()}] ▷ file ${relative(process.cwd(), data.file)}\n`
    else yield `[${clock()}] ${'  '.repeat(data.nesting)}▷ start: ${data.name}\n`
  }
}
