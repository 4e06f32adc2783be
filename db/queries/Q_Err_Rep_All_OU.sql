-- kind: rows
-- params: form_text
-- One row per control error of every organisation, head organisation first.
SELECT i.PARENT_ID, e.ID, e.Form_ID, i.NAME AS INSTITUTION,
       COALESCE(s.NAME_SHORT, '') AS Section,
       COALESCE(s.CAPTION, 'Контроль между разделами') AS Section_name,
       e.VO_ID AS VO, COALESCE(v.NAME, '') AS VO_NAME,
       e.STRK AS strk, e.Name AS err_name, e.ERR AS err_value
FROM T_ERROR e
  LEFT JOIN T_INSTITUTION i ON i.ID = e.ID
  LEFT JOIN T_SECTION s ON s.ID_FORM = e.Form_ID AND s.ID_SECTION = e.Section_ID
  LEFT JOIN T_VO v ON v.VO = e.VO_ID
WHERE e.Form_ID = CAST(?1 AS INTEGER)
ORDER BY i.PARENT_ID, e.ID <> i.PARENT_ID, e.ID, e.REC
