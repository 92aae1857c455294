// Rows as CSV in jsPsych's own form (every field quoted, quotes doubled, lines ending
// in CR LF), for the host a row is sent to and the endpoint that stores it. No
// import: the endpoint (web/endpoint.mjs) runs it in Node as it is.

/** A field as jsPsych's CSV writes one: null and undefined empty, objects as JSON. */
export function csvField(value) {
  const text = value === null || value === undefined ? "" : typeof value === "object" ? JSON.stringify(value) : String(value);
  return `"${text.replaceAll('"', '""')}"`;
}

/** One line of fields, with its line end. */
export function csvLine(values) {
  return `${values.map(csvField).join(",")}\r\n`;
}

/**
 * A row as a header line of its keys and a line of its values. Rows sent this way and
 * put end to end read as jsPsych's data joined end to end.
 */
export function csvOfRow(row) {
  const names = Object.keys(row);
  return csvLine(names) + csvLine(names.map((name) => row[name]));
}

/**
 * The records of a CSV text (RFC 4180: quoted or bare fields, "" for a quote inside
 * quotes, CR LF or LF between records). Throws for a quote inside a bare field or
 * text after a closing quote. A last record without its line end (a quote left open
 * included: the text stopped inside a field) is returned as `cutShort`; `complete`
 * is the length of the text up to the end of the last whole record.
 */
export function parseCsv(text) {
  const records = [];
  let fields = [];
  let i = 0;
  let complete = 0;
  const n = text.length;
  const cut = (last) => ({ records, cutShort: [...fields, last], complete });
  while (i < n) {
    let field = "";
    if (text[i] === '"') {
      i++;
      for (;;) {
        const q = text.indexOf('"', i);
        if (q < 0) return cut(field + text.slice(i));
        field += text.slice(i, q);
        if (text[q + 1] === '"') {
          field += '"';
          i = q + 2;
        } else {
          i = q + 1;
          break;
        }
      }
    } else {
      let end = i;
      while (end < n && text[end] !== "," && text[end] !== "\r" && text[end] !== "\n") end++;
      field = text.slice(i, end);
      if (field.includes('"')) throw new Error("a quote inside a field that is not quoted");
      i = end;
    }
    if (i >= n) return cut(field);
    fields.push(field);
    if (text[i] === ",") {
      i++;
      if (i >= n) return cut("");
    } else if (text[i] === "\r" || text[i] === "\n") {
      // A CR alone at the very end may be a CR LF cut between its two characters.
      if (text[i] === "\r" && i + 1 >= n) return cut(fields.pop());
      i += text[i] === "\r" && text[i + 1] === "\n" ? 2 : 1;
      records.push(fields);
      fields = [];
      complete = i;
    } else {
      throw new Error("a field goes on after its closing quote");
    }
  }
  return { records, cutShort: null, complete };
}
